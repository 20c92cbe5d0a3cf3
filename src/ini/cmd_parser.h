// One CMD command: optional ?, the command character, [section]key=value.
#pragma once

#include <string>
#include <string_view>

#include "src/base/log.h"
#include "src/ini/command_store.h"

namespace prask {

struct CmdParts {
  std::string section;
  std::string key;
  std::string value;
};

// Cuts `text` (right-trimmed first) into the section up to and including the
// first ], the key up to the first = after it, and the value after that =.
CmdParts SplitCmdLine(std::string_view text);

// Parses `text`, traces its three parts at level 9 and hands them to
// AddCommand, which stores the command in *commands.
void ParseCmdLine(const Logger& log, std::string_view text, CommandSet* commands);

}  // namespace prask
