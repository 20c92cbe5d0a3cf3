#include "src/ini/additions.h"

#include "src/base/text.h"
#include "src/ini/command_kinds.h"
#include "src/base/log.h"

namespace prask {
namespace {

constexpr const char* kFlushSectionTrace = "FlushSection : ";
constexpr const char* kAddAfterDeleteSection = "ADDkeys after DELeteSection found";
constexpr const char* kAddAfterCommentSection = "ADDkeys after COMmentSection for found";

// True when `text` upper-cased is `upper`.
bool UpperEquals(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (UpperChar(text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

bool IsPending(const CmdNode& node) { return !node.Acted && RowOf(node.Kind).adds; }

SectionEnd::SectionEnd(const Logger& log, IniWriter& out, const std::string& section, SectionFate fate,
                       NumberKeeper& numbers)
    : log_(log), out_(out), fate_(fate), numbers_(numbers) {
  log.Msg(9, kFlushSectionTrace, section);
}

void SectionEnd::Add(CmdNode& node) {
  if (fate_ != SectionFate::kKeep) {
    // The old header was dropped or commented out: the additions need a
    // live header of their own.
    out_.EmptyLineBeforeNewHeader(/*normal_form_writes_one=*/true);
    out_.NewLine(node.Section);
    log_.Msg(3, fate_ == SectionFate::kDelete ? kAddAfterDeleteSection : kAddAfterCommentSection, node.Section);
    fate_ = SectionFate::kKeep;
  }
  if (RowOf(node.Kind).numbered) {
    // A numbered key takes the number after the highest member seen, and
    // the family's other pending commands count on from it.
    numbers_.Settle(node);
    const int32_t number = NextKeyNumber(node.Number);
    numbers_.RaiseFamily(node, number);
    numbers_.Settle(node);
    out_.NewLine(node.Key + std::to_string(number) + "=" + node.Value);
  } else {
    out_.NewLine(node.Key + "=" + node.Value);
  }
  node.Acted = true;
}

void StartNewSection(IniWriter& out, const CmdNode& node, PassState& state) {
  state.CurrentSection = UpperCase(node.Section);
  out.EmptyLineBeforeNewHeader(/*normal_form_writes_one=*/state.HeaderWritten);
  state.HeaderWritten = true;
  out.NewLine(node.Section);
}

void FlushSection(const Logger& log, IniWriter& out, CommandSet& commands, size_t first, const std::string& section,
                  SectionFate fate) {
  PlainNumbers numbers(commands);
  SectionEnd end(log, out, section, fate, numbers);
  std::deque<CmdNode>& list = commands.CommandList;
  for (size_t position = first; position < list.size(); ++position) {
    CmdNode& node = list[position];
    if (IsPending(node) && UpperEquals(node.Section, section)) end.Add(node);
  }
}

void WriteNewSections(const Logger& log, IniWriter& out, CommandSet& commands, PassState& state) {
  for (size_t position = 0; position < commands.CommandList.size(); ++position) {
    if (!IsPending(commands.CommandList[position])) continue;
    StartNewSection(out, commands.CommandList[position], state);
    // Newer commands of a section come first in the list, so the flush from
    // the section's newest pending command reaches all of them.
    FlushSection(log, out, commands, position, state.CurrentSection, SectionFate::kKeep);
  }
}

}  // namespace prask
