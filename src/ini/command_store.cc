/*
 * Maps command characters to codes and files parsed commands into a CommandSet. One table, kCodes,
 * answers both which code a character stands for and whether its command names a whole value.
 * AddCommand then takes one of two paths: replacements go straight to ReplaceList, while the other
 * codes ask KindFor for the row whose kind is stored in CommandList. The two dump functions only
 * read the finished set, and print nothing unless level 9 is shown.
 */
#include "src/ini/command_store.h"

#include "src/base/log.h"
#include "src/ini/command_kinds.h"

namespace prask {

namespace {

// The command characters. A command that names a whole value has its key
// compared as the pass compares INI keys (without trailing blanks and tabs)
// and its value without leading ones; in the list commands and the
// replacements the blanks are text to find or the separator.
struct CodeRow {
  char character;
  CmdCode code;
  bool whole_value;
};

constexpr CodeRow kCodes[] = {
    {'+', CmdCode::kSet, true},
    {'&', CmdCode::kAddAnyway, true},
    {'*', CmdCode::kAddAnywayExact, true},
    {'!', CmdCode::kAddNumbered, true},
    {'-', CmdCode::kDelete, true},
    {'_', CmdCode::kDeleteExact, true},
    {'~', CmdCode::kDeleteNumbered, true},
    {'#', CmdCode::kComment, true},
    {'@', CmdCode::kUncomment, true},
    {'/', CmdCode::kPrependToList, false},
    {'>', CmdCode::kAppendToList, false},
    {'r', CmdCode::kReplace, false},
    {'R', CmdCode::kReplaceExact, false},
    {'<', CmdCode::kRemoveFromList, false},
    {'S', CmdCode::kCopyToEnvironment, true},
};

void StoreCommand(CmdKind kind, bool overwrite_existing, const std::string& section, const std::string& key,
                  const std::string& value, CommandSet* commands) {
  // Goes in front, so of two commands the later one comes first in CommandList. Acted and Number
  // keep their defaults until the pass runs.
  CmdNode& node = commands->CommandList.emplace_front();
  node.Kind = kind;
  node.OverwriteExisting = overwrite_existing;
  node.Section = section;
  node.Key = key;
  node.Value = value;
}

}  // namespace

CmdCode GetCmdCode(std::string_view command) {
  if (command.empty()) return CmdCode::kNone;
  for (const CodeRow& row : kCodes) {
    // Only the first character counts, and its case matters: `r` and `R` give different codes,
    // while `s` matches no row and ends as kNone.
    if (row.character == command[0]) return row.code;
  }
  return CmdCode::kNone;
}

bool NamesWholeValue(CmdCode code) {
  for (const CodeRow& row : kCodes) {
    if (row.code == code) return row.whole_value;
  }
  // kNone has no row in kCodes, so it ends here.
  return false;
}

void AddCommand(const Logger& log, CmdCode code, bool overwrite_existing, const std::string& section,
                const std::string& key, const std::string& value, CommandSet* commands) {
  if (code == CmdCode::kReplace || code == CmdCode::kReplaceExact) {
    // At the end, so that replacements apply in the order of the CMD file.
    ReplaceNode& node = commands->ReplaceList.emplace_back();
    node.Section = section;
    node.Find = key;
    node.ReplaceWith = value;
    node.MatchCase = code == CmdCode::kReplaceExact;
    return;
  }
  // Stays null unless KindFor finds a required part absent, which tells a command to report from
  // one to drop silently.
  const KindRow* missing = nullptr;
  if (const KindRow* row = KindFor(code, key, value, &missing)) {
    StoreCommand(row->kind, overwrite_existing, section, key, value, commands);
  } else if (missing != nullptr) {
    log.Msg(3, missing->ignoring, section);
    // The key is tested first: when key and value are both empty, only the key's message appears.
    log.Msg(3, key.empty() ? missing->no_key : missing->no_value, "");
  }
  // Otherwise no command: dropped silently.
}

void DumpCommands(const Logger& log, const CommandSet& commands) {
  if (!log.Shows(9)) return;
  log.Msg(9, "-----BEGIN OF DUMP OF COMMANDS-----", "----------");
  // Counts from the front of the list: with three commands stored, number 1 is the one added last.
  int n = 1;
  for (const CmdNode& node : commands.CommandList) {
    std::string label = "Command-CMD  " + std::to_string(n++) + " : ";
    // A stored AddKey that may overwrite shows as "17 DoAllways".
    log.Msg(9, label,
            std::to_string(static_cast<int>(node.Kind)) + (node.OverwriteExisting ? " DoAllways" : " DoNotAllways"));
    log.Msg(9, label, node.Section);
    log.Msg(9, label, node.Key);
    log.Msg(9, label, node.Value);
  }
  log.Msg(9, "-----END OF DUMP OF COMMANDS-----", "----------");
}

void DumpReplaces(const Logger& log, const CommandSet& commands) {
  if (!log.Shows(9)) return;
  log.Msg(9, "-----BEGIN OF DUMP OF REPLACES-----", "----------");
  // Here number 1 is the replacement added first, unlike in the dump of commands.
  int n = 1;
  for (const ReplaceNode& node : commands.ReplaceList) {
    std::string label = "Replace-CMD  " + std::to_string(n) + " : ";
    log.Msg(9, label, std::to_string(n) + (node.MatchCase ? " Match Case" : " DoNot Match Case"));
    log.Msg(9, label, node.Section);
    log.Msg(9, label, node.Find);
    log.Msg(9, label, node.ReplaceWith);
    ++n;
  }
  log.Msg(9, "-----END OF DUMP OF REPLACES-----", "----------");
}

}  // namespace prask
