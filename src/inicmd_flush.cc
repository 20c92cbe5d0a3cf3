#include "src/inicmd_flush.h"

#include "src/inicmd_numbered.h"
#include "src/inicmd_text.h"
#include "src/prask_log.h"

namespace prask {
namespace {

constexpr const char* kFlushSectionTrace = "FlushSection : ";
constexpr const char* kAddAfterDeleteSection = "ADDkeys after DELeteSection found";
constexpr const char* kAddAfterCommentSection = "ADDkeys after COMmentSection for found";

bool IsPending(const CmdNode& node) { return node.Done == 0 && IsAddingKind(node.Kind); }

// The new key line of a pending command. A numbered key takes the number
// after the highest member seen, and the family's other pending commands
// count on from it.
std::string NewKeyLine(CmdNode& node) {
  if (node.Kind != AddKeyNumeric) return node.Key + "=" + node.Value;
  int32_t number = NextKeyNumber(node.Number);
  RaiseKeyNumber(node.Section, node.Key, number);
  return node.Key + std::to_string(number) + "=" + node.Value;
}

}  // namespace

bool IsAddingKind(uint8_t kind) {
  switch (kind) {
    case AddKey:
    case AddKeyAnyway:
    case AddKeyAnywayU:
    case AddKeyNumeric:
    case MergeKey:
    case MergeFKey:
      return true;
    default:
      return false;
  }
}

void FlushSection(const RunOptions& options, OutputFile& out, CmdNode* first, const std::string& section,
                  int32_t deleting, int32_t commenting) {
  LogMsg(options.Verbose, 9, kFlushSectionTrace, section);
  for (CmdNode* node = first; node != nullptr; node = node->Next) {
    if (!IsPending(*node) || UpperCase(node->Section) != section) continue;
    if (deleting != 0 || commenting != 0) {
      // The old header was dropped or commented out: the additions need a
      // live header of their own.
      WriteLine(out, "");
      WriteLine(out, node->Section);
      if (deleting != 0) LogMsg(options.Verbose, 3, kAddAfterDeleteSection, node->Section);
      if (commenting != 0) LogMsg(options.Verbose, 3, kAddAfterCommentSection, node->Section);
      deleting = 0;
      commenting = 0;
    }
    WriteLine(out, NewKeyLine(*node));
    node->Done = 1;
  }
}

void WriteNewSections(const RunOptions& options, OutputFile& out, PassState& state) {
  for (CmdNode* node = CommandList; node != nullptr; node = node->Next) {
    if (!IsPending(*node)) continue;
    state.CurrentSection = UpperCase(node->Section);
    if (state.FirstSection != 0) {
      state.FirstSection = 0;
    } else {
      WriteLine(out, "");
    }
    WriteLine(out, node->Section);
    // Newer commands of a section come first in the list, so the flush from
    // the section's newest pending command reaches all of them.
    FlushSection(options, out, node, state.CurrentSection, 0, 0);
  }
}

}  // namespace prask
