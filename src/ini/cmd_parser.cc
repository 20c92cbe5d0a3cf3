/*
 * Turns one command text into a stored command: ParseCmdLine takes off a leading ?, gets the
 * command code, cuts the rest into section, key and value, and passes all of it to AddCommand.
 */
#include "src/ini/cmd_parser.h"

#include "src/ini/command_store.h"
#include "src/base/text.h"
#include "src/base/log.h"

namespace prask {

CmdParts SplitCmdLine(const RunOptions&, std::string_view text) {
  CmdParts parts;
  std::string trimmed = rtrim(text);
  size_t bracket = trimmed.find(']');
  if (bracket == std::string::npos) {
    // Without a ] the whole text counts as the section.
    parts.section = trimmed;
    return parts;
  }
  parts.section = trimmed.substr(0, bracket + 1);
  // The search starts behind the bracket, so [a=b]k=v=w gives the section [a=b], the key k and the
  // value v=w.
  size_t equals = trimmed.find('=', bracket + 1);
  if (equals == std::string::npos) {
    parts.key = trimmed.substr(bracket + 1);
    return parts;
  }
  parts.key = trimmed.substr(bracket + 1, equals - bracket - 1);
  parts.value = trimmed.substr(equals + 1);
  return parts;
}

void ParseCmdLine(const RunOptions& options, std::string_view text, CommandSet* commands) {
  bool do_allways = true;
  std::string_view command = text;
  if (!command.empty() && command[0] == '?') {
    do_allways = false;
    command.remove_prefix(1);
  }
  CmdCode code = GetCmdCode(command);
  // substr(1) would throw on an empty view, which is what a lone ? leaves.
  CmdParts parts = SplitCmdLine(options, command.empty() ? command : command.substr(1));
  if (options.Verbose >= 9) {
    LogMsg(options.Verbose, 9, "Section: ", parts.section);
    LogMsg(options.Verbose, 9, "Key    : ", parts.key);
    LogMsg(options.Verbose, 9, "Value  : ", parts.value);
  }
  AddCommand(options, code, do_allways, parts.section, parts.key, parts.value, commands);
}

}  // namespace prask
