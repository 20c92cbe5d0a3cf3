// Key-line commands: a key line is cut into key and value, the stored
// commands are searched, newest first, for the one that decides what becomes
// of the line, and its action writes the line unchanged, changed, commented
// or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "src/ini/command_kinds.h"
#include "src/ini/numbered_keys.h"
#include "src/ini/command_store.h"
#include "src/base/log.h"

namespace prask {

// A key line as the pass hands it to the commands.
struct KeyLine {
  // What the commands compare and trace: the line right-trimmed, with the
  // replacements applied.
  std::string_view text;
  // Keeping the layout: the blanks and tabs that stood after the text as it
  // was read. Empty otherwise.
  std::string_view tail;
  // The line keeps the layout it was written in: a command changes only
  // what it must (see WithValue) and leaves every other byte.
  bool keep_layout = false;
};

// The line as it is written when no command changes it: its text and tail.
std::string Written(const KeyLine& line);

// Keeping the layout: `line` as written with `value` in place of its value,
// the text from the first byte after the first "=" that is no blank or tab
// to the last such byte of the line; the indentation, the key as written,
// the blanks around "=" and those after the value stay. A line without "="
// gets "=" and `value` right after its key.
std::string WithValue(const KeyLine& line, std::string_view value);

// The key and value of a key line.
struct KeyLineParts {
  std::string ActKey;  // before the first "=", without blanks and tabs around it
  std::string ActVal;  // after the first "=", without leading blanks and tabs
};

// Cuts `line`, trimmed at both ends, at its first "=": Font = Helv Bold gives
// ActKey Font and ActVal Helv Bold; a line without "=" is all key.
KeyLineParts SplitKeyLine(std::string_view line);

// SplitKeyLine into *parts, reusing the storage of its texts.
void SplitKeyLine(std::string_view line, KeyLineParts* parts);

// The key of the commented key line split into `parts` as the uncomment
// commands compare it: ActKey without its ";" and then without trailing
// blanks and tabs. Blanks between the ";" and the key stay.
std::string_view CommentedKey(const KeyLineParts& parts);

// The command that decides the key line `line` (split into `parts`) of
// `section` (upper-cased), or null. Walks the command list from the newest
// command; the first candidate whose kind's value test passes wins. Raises
// the counts of the numbered-key commands it meets and traces at level 9 as
// it goes.
CmdNode* FindDecidingCommand(const Logger& log, CommandSet& commands, const std::string& section,
                             const KeyLineParts& parts, const std::string& line);

// The level-9 trace of a key line and its parts.
void TraceKeyLine(const Logger& log, std::string_view line, const KeyLineParts& parts);

// Carries out `node`, the command that decides the key line `line` of
// `section` (null: none does, and the line stays as it is): gives the line's
// fate (its new text in *changed for kChanged), may mark commands done and
// counts the line as a member of its family where it stays a live key. A
// deciding UncommentSection command is an internal error: "Internal error:"
// at level 0 and EndProgram(kExitInternalError).
LineFate CarryOutKeyLine(const Logger& log, CmdNode* node, const KeyLineParts& parts, const KeyLine& line,
                         const std::string& section, NumberKeeper& numbers, std::string* changed);

// Handles the key line `line` of `section` (upper-cased) with the walk over
// the command list of `commands`: SplitKeyLine, TraceKeyLine,
// FindDecidingCommand, CarryOutKeyLine.
LineFate HandleKeyLine(const Logger& log, CommandSet& commands, const KeyLine& line, const std::string& section,
                       std::string* changed);

}  // namespace prask
