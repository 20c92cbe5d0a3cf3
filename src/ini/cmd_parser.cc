#include "src/ini/cmd_parser.h"

#include "src/ini/command_store.h"
#include "src/base/text.h"
#include "src/base/log.h"

namespace prask {

CmdParts SplitCmdLine(std::string_view text) {
  CmdParts parts;
  std::string trimmed = rtrim(text);
  size_t bracket = trimmed.find(']');
  if (bracket == std::string::npos) {
    parts.section = trimmed;
    return parts;
  }
  parts.section = trimmed.substr(0, bracket + 1);
  size_t equals = trimmed.find('=', bracket + 1);
  if (equals == std::string::npos) {
    parts.key = trimmed.substr(bracket + 1);
    return parts;
  }
  parts.key = trimmed.substr(bracket + 1, equals - bracket - 1);
  parts.value = trimmed.substr(equals + 1);
  return parts;
}

void ParseCmdLine(const Logger& log, std::string_view text, CommandSet* commands) {
  bool overwrite_existing = true;
  std::string_view command = text;
  if (!command.empty() && command[0] == '?') {
    overwrite_existing = false;
    command.remove_prefix(1);
  }
  CmdCode code = GetCmdCode(command);
  CmdParts parts = SplitCmdLine(command.empty() ? command : command.substr(1));
  if (NamesWholeValue(code)) {
    parts.key = rtrim(parts.key);
    parts.value = ltrim(parts.value);
  }
  if (log.Shows(9)) {
    log.Msg(9, "Section: ", parts.section);
    log.Msg(9, "Key    : ", parts.key);
    log.Msg(9, "Value  : ", parts.value);
  }
  AddCommand(log, code, overwrite_existing, parts.section, parts.key, parts.value, commands);
}

}  // namespace prask
