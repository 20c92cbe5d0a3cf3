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
enum CmdCode : int {
  ADD = 0,    // +
  ADS = 1,    // &
  ADU = 2,    // *
  ADN = 3,    // !
  DEL = 4,    // -
  DEU = 5,    // _
  DEN = 6,    // ~
  COM = 7,    // #
  UCO = 8,    // @
  MKF = 9,    // /
  MKY = 10,   // >
  REP = 11,   // r
  REU = 12,   // R
  SKY = 13,   // <
  SETE = 14,  // S
  NOCMD = 15  // any other character, or an empty text
};

// The kind of a stored command; the numbers show in the dump. What each kind
// is and does: command_kinds.h.
enum class CmdKind : uint8_t {
  DeleteSection = 0,
  DeleteKey = 1,
  DeleteKeyVal = 2,
  DeleteKeyValNum = 3,
  DeleteKeyNum = 4,
  DeleteKeyValU = 5,
  CommentSection = 6,
  CommentKey = 7,
  CommentKeyVal = 8,
  UCommentSection = 9,
  UCommentKey = 10,
  UCommentKeyVal = 11,
  MergeKey = 12,
  MergeFKey = 13,
  StripKey = 14,
  SetEnv = 15,
  AddKeyNumeric = 16,
  AddKey = 17,
  AddKeyAnyway = 18,
  AddKeyAnywayU = 19,
};

struct CmdNode {
  CmdKind Kind = CmdKind::DeleteSection;
  bool Done = false;      // set by the INI engine once the command acted
  bool DoAllways = true;  // false when the line had ? in front
  std::string Section;    // as written, brackets included
  std::string Key;
  std::string Value;
  int32_t Number = 0;  // AddKeyNumeric: highest member number seen
};

struct ReplaceNode {
  std::string Section;  // [] means the whole file
  std::string Txt1;
  std::string Txt2;
  int32_t MatchCase = 0;
};

// The commands of one CMD file. A command keeps its address while newer
// ones are put in front (a deque), so searches may point at them once the
// set is read.
struct CommandSet {
  std::deque<CmdNode> CommandList;       // newest first
  std::vector<ReplaceNode> ReplaceList;  // in the order of the CMD file
  bool empty() const { return CommandList.empty() && ReplaceList.empty(); }
};

// The code of the first character of `command`; NOCMD for an empty text.
CmdCode GetCmdCode(std::string_view command);

// Checks a parsed command for the parts its code needs and stores it in
// *commands (a CmdNode in front of CommandList, or a ReplaceNode at the end
// of ReplaceList). A command missing a part is dropped with the two
// "Ignoring CMD ..." messages at level 3.
void AddCommand(const Logger& log, CmdCode code, bool do_allways, const std::string& section, const std::string& key,
                const std::string& value, CommandSet* commands);

// List the two lists of `commands` at level 9.
void DumpCommands(const Logger& log, const CommandSet& commands);
void DumpReplaces(const Logger& log, const CommandSet& commands);

}  // namespace prask
