// The store of parsed commands: the command vocabulary and the command set
// of one CMD file, CommandList (newest first) and ReplaceList (in the order
// of the CMD file).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "src/base/log.h"

namespace prask {

// The command chosen by the first character of a CMD command.
enum class CmdCode : uint8_t {
  kSet,                // + set the key's value, or add the key line
  kAddAnyway,          // & add a key line unless one has this value (case ignored)
  kAddAnywayExact,     // * the same, the value's case must match
  kAddNumbered,        // ! add the next member of a numbered family (Font1, Font2 ...)
  kDelete,             // - delete a section, a key, or a key with this value
  kDeleteExact,        // _ delete a key with this value, its case must match
  kDeleteNumbered,     // ~ delete the members of a numbered family
  kComment,            // # comment out a section, a key, or a key with this value
  kUncomment,          // @ uncomment a section, a key, or a key with this value
  kPrependToList,      // / put a value in front of a key's list of values
  kAppendToList,       // > append a value to a key's list of values
  kReplace,            // r replace a text wherever it occurs (case ignored)
  kReplaceExact,       // R the same, its case must match
  kRemoveFromList,     // < take a value out of a key's list of values
  kCopyToEnvironment,  // S copy a key's value into an environment variable
  kNone,               // any other character, or an empty text
};

// The kind of a stored command; the numbers show in the dump. What each kind
// is and does: command_kinds.h.
enum class CmdKind : uint8_t {
  DeleteSection = 0,
  DeleteKey = 1,
  DeleteKeyValue = 2,
  DeleteNumberedKeyValue = 3,
  DeleteNumberedKey = 4,
  DeleteKeyValueExact = 5,
  CommentSection = 6,
  CommentKey = 7,
  CommentKeyValue = 8,
  UncommentSection = 9,
  UncommentKey = 10,
  UncommentKeyValue = 11,
  AppendToList = 12,
  PrependToList = 13,
  RemoveFromList = 14,
  SetEnv = 15,
  AddKeyNumeric = 16,
  AddKey = 17,
  AddKeyAnyway = 18,
  AddKeyAnywayExact = 19,
};

struct CmdNode {
  CmdKind Kind = CmdKind::DeleteSection;
  // Set by the INI engine once the command has acted: an adding command
  // then has its key line and is not added again at the section's end.
  bool Acted = false;
  // A key line that exists gets the command's value; false when the line
  // had ? in front ("only if the key does not exist yet").
  bool OverwriteExisting = true;
  std::string Section;  // as written, brackets included
  std::string Key;
  std::string Value;
  int32_t Number = 0;  // AddKeyNumeric: the highest member number seen
};

// A text replacement (r, R).
struct ReplaceNode {
  std::string Section;  // [] means the whole file
  std::string Find;
  std::string ReplaceWith;
  bool MatchCase = false;  // R: the text found must have the case of Find
};

// The commands of one CMD file. A command keeps its address while newer
// ones are put in front (a deque), so searches may point at them once the
// set is read.
struct CommandSet {
  std::deque<CmdNode> CommandList;       // newest first
  std::vector<ReplaceNode> ReplaceList;  // in the order of the CMD file
  bool empty() const { return CommandList.empty() && ReplaceList.empty(); }
};

// The code of the first character of `command`; kNone for an empty text.
CmdCode GetCmdCode(std::string_view command);

// True when the command of `code` names a whole value (+ & * ! - _ ~ # @ S):
// its key loses its trailing blanks and tabs and its value its leading
// ones, so that `+[a]k = 5` names the key k that the line `k=1` holds.
// False for the list commands and the replacements, which keep both.
bool NamesWholeValue(CmdCode code);

// Checks a parsed command for the parts its code needs and stores it in
// *commands (a CmdNode in front of CommandList, or a ReplaceNode at the end
// of ReplaceList). A command missing a part is dropped with the two
// "Ignoring CMD ..." messages at level 3.
void AddCommand(const Logger& log, CmdCode code, bool overwrite_existing, const std::string& section,
                const std::string& key, const std::string& value, CommandSet* commands);

// List the two lists of `commands` at level 9.
void DumpCommands(const Logger& log, const CommandSet& commands);
void DumpReplaces(const Logger& log, const CommandSet& commands);

}  // namespace prask
