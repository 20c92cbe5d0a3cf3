// Key-line commands: a key line is cut into key and value, the stored
// commands are searched, newest first, for the one that decides what becomes
// of the line, and its action writes the line unchanged, changed, commented
// or not at all.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "src/inicmd_store.h"
#include "src/prask_options.h"

namespace prask {

// The key and value of a key line.
struct KeyLineParts {
  std::string ActKey;  // before the first "=", without blanks and tabs around it
  std::string ActVal;  // after the first "=", without leading blanks and tabs
};

// Cuts `line`, trimmed at both ends, at its first "=": Font = Helv Bold gives
// ActKey Font and ActVal Helv Bold; a line without "=" is all key.
KeyLineParts SplitKeyLine(std::string_view line);

// The command that decides the key line `line` (split into `parts`) of
// `section` (upper-cased), or null. Walks CommandList from the newest
// command; the first candidate whose kind's value test passes wins. Raises
// the counts of the numbered-key commands it meets and traces at level 9 as
// it goes.
CmdNode* FindDecidingCommand(const RunOptions& options, const std::string& section, const KeyLineParts& parts,
                             const std::string& line);

// Handles the key line `line` of `section` (upper-cased): writes zero or one
// line to `out` and may mark commands done. A deciding UCommentSection
// command is an internal error: "Internal error:" at level 0 and
// EndProgram(4).
void HandleKeyLine(const RunOptions& options, OutputFile& out, const std::string& line, const std::string& section);

}  // namespace prask
