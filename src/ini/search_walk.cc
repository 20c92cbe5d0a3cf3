#include "src/ini/search_walk.h"

#include <string>
#include <utility>

#include "src/ini/additions.h"
#include "src/ini/command_kinds.h"
#include "src/ini/key_actions.h"
#include "src/ini/replacements.h"
#include "src/ini/command_store.h"
#include "src/base/text.h"

namespace prask {
namespace {

// Every question answered by walking the command list, or the replace
// list, from its first node.
class PlainWalk : public CommandSearch {
 public:
  explicit PlainWalk(CommandSet commands) : CommandSearch(std::move(commands)) {}

  void EnterSection(const std::string& section) override { section_ = section; }

  std::string_view ReplaceLine(const Logger& log, std::string_view line, const char*) override {
    line_ = prask::ReplaceLine(log, commands_.ReplaceList, line, section_);
    // Unchanged when it is the line right-trimmed; a replacement may also
    // leave a shorter start of the line, which is a change.
    std::string_view trimmed = line;
    while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.remove_suffix(1);
    return trimmed == line_ ? trimmed : std::string_view(line_);
  }

  // Every line is traced at level 9.
  SectionReach Reach() override { return SectionReach(); }

  const CmdNode* SectionCommand() override {
    for (const CmdNode& node : commands_.CommandList) {
      if (RowOf(node.Kind).fate != SectionFate::kKeep && EqualUpper(node.Section, section_)) {
        return &node;
      }
    }
    return nullptr;
  }

  bool RevivesSection() override {
    for (const CmdNode& node : commands_.CommandList) {
      if (!node.Acted && RowOf(node.Kind).revives_header && EqualUpper(node.Section, section_)) return true;
    }
    return false;
  }

  bool UncommentsKeyLine(std::string_view line) override {
    const KeyLineParts parts = SplitKeyLine(line);
    const std::string_view act_key = CommentedKey(parts);
    for (const CmdNode& node : commands_.CommandList) {
      if (node.Acted || !EqualUpper(node.Section, section_)) continue;
      switch (RowOf(node.Kind).uncomments) {
        case Uncommenting::kNone:
          break;
        case Uncommenting::kAnyLine:
          return true;
        case Uncommenting::kKey:
          if (EqualUpper(node.Key, act_key)) return true;
          break;
        case Uncommenting::kKeyValue:
          if (EqualUpper(node.Key, act_key) && EqualUpper(node.Value, parts.ActVal)) return true;
          break;
      }
    }
    return false;
  }

  bool HasPendingAdditions() override {
    for (const CmdNode& node : commands_.CommandList) {
      if (IsPending(node) && EqualUpper(node.Section, section_)) return true;
    }
    return false;
  }

  LineFate HandleKeyLine(const Logger& log, const KeyLine& line, std::string* changed) override {
    return prask::HandleKeyLine(log, commands_, line, section_, changed);
  }

  void FlushSection(const Logger& log, IniWriter& out, SectionFate fate) override {
    prask::FlushSection(log, out, commands_, 0, section_, fate);
  }

  void WriteNewSections(const Logger& log, IniWriter& out, PassState& state) override {
    prask::WriteNewSections(log, out, commands_, state);
  }

 private:
  std::string section_;
  std::string line_;  // the line ReplaceLine gave
};

}  // namespace

std::unique_ptr<CommandSearch> MakePlainWalk(CommandSet commands) {
  return std::make_unique<PlainWalk>(std::move(commands));
}

}  // namespace prask
