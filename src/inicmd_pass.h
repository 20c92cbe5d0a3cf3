// The INI edit: read the CMD file, rewrite the INI file in one pass.
#pragma once

#include <string>
#include <string_view>

#include "src/prask_options.h"

namespace prask {

enum class IniEditResult {
  kEdited,      // the INI file was rewritten
  kNoCommands,  // the CMD file gave no command; nothing was touched
  kFailed,      // the CMD file could not be opened, or the rewrite failed
};

// The INI edit mode: `ini` edited with the commands of `cmd`.
IniEditResult RunIniEdit(const RunOptions& options, const std::string& ini, const std::string& cmd);

// `name` with its extension replaced by (or extended with) "bak".
std::string BackupName(std::string_view name);

}  // namespace prask
