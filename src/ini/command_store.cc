#include "src/ini/command_store.h"

#include "src/base/log.h"
#include "src/ini/command_kinds.h"

namespace prask {

namespace {

void StoreCommand(CmdKind kind, bool do_allways, const std::string& section, const std::string& key,
                  const std::string& value, CommandSet* commands) {
  CmdNode& node = commands->CommandList.emplace_front();
  node.Kind = kind;
  node.DoAllways = do_allways;
  node.Section = section;
  node.Key = key;
  node.Value = value;
}

}  // namespace

CmdCode GetCmdCode(std::string_view command) {
  if (command.empty()) return NOCMD;
  switch (command[0]) {
    case '+':
      return ADD;
    case '&':
      return ADS;
    case '*':
      return ADU;
    case '!':
      return ADN;
    case '-':
      return DEL;
    case '_':
      return DEU;
    case '~':
      return DEN;
    case '#':
      return COM;
    case '@':
      return UCO;
    case '/':
      return MKF;
    case '>':
      return MKY;
    case 'r':
      return REP;
    case 'R':
      return REU;
    case '<':
      return SKY;
    case 'S':
      return SETE;
    default:
      return NOCMD;
  }
}

void AddCommand(const Logger& log, CmdCode code, bool do_allways, const std::string& section, const std::string& key,
                const std::string& value, CommandSet* commands) {
  if (code == REP || code == REU) {
    // At the end, so that replacements apply in the order of the CMD file.
    ReplaceNode& node = commands->ReplaceList.emplace_back();
    node.Section = section;
    node.Txt1 = key;
    node.Txt2 = value;
    node.MatchCase = code == REU ? 1 : 0;
    return;
  }
  const KindRow* missing = nullptr;
  if (const KindRow* row = KindFor(code, key, value, &missing)) {
    StoreCommand(row->kind, do_allways, section, key, value, commands);
  } else if (missing != nullptr) {
    log.Msg(3, missing->ignoring, section);
    log.Msg(3, key.empty() ? missing->no_key : missing->no_value, "");
  }
  // Otherwise no command: dropped silently.
}

void DumpCommands(const Logger& log, const CommandSet& commands) {
  if (!log.Shows(9)) return;
  log.Msg(9, "-----BEGIN OF DUMP OF COMMANDS-----", "----------");
  int n = 1;
  for (const CmdNode& node : commands.CommandList) {
    std::string label = "Command-CMD  " + std::to_string(n++) + " : ";
    log.Msg(9, label, std::to_string(static_cast<int>(node.Kind)) + (node.DoAllways ? " DoAllways" : " DoNotAllways"));
    log.Msg(9, label, node.Section);
    log.Msg(9, label, node.Key);
    log.Msg(9, label, node.Value);
  }
  log.Msg(9, "-----END OF DUMP OF COMMANDS-----", "----------");
}

void DumpReplaces(const Logger& log, const CommandSet& commands) {
  if (!log.Shows(9)) return;
  log.Msg(9, "-----BEGIN OF DUMP OF REPLACES-----", "----------");
  int n = 1;
  for (const ReplaceNode& node : commands.ReplaceList) {
    std::string label = "Replace-CMD  " + std::to_string(n) + " : ";
    log.Msg(9, label, std::to_string(n) + (node.MatchCase != 0 ? " Match Case" : " DoNot Match Case"));
    log.Msg(9, label, node.Section);
    log.Msg(9, label, node.Txt1);
    log.Msg(9, label, node.Txt2);
    ++n;
  }
  log.Msg(9, "-----END OF DUMP OF REPLACES-----", "----------");
}

}  // namespace prask
