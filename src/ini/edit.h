// The INI edit: read the CMD file, make the backup, rewrite the INI file
// through the line pass and put it in place.
#pragma once

#include <string>
#include <string_view>

#include "src/base/log.h"
#include "src/base/options.h"
#include "src/ini/command_store.h"

namespace prask {

enum class IniEditResult {
  kEdited,        // the INI file was rewritten
  kEditedInPart,  // rewritten with the commands before a CMD line too long; the rest was not read
  kNoCommands,    // the CMD file gave no command; nothing was touched
  kFailed,        // the CMD file could not be opened or read, or the rewrite failed
};

// The INI edit mode: `ini` edited with the commands of `cmd`, or of the
// lines of --cmd when options.CmdLines holds any (`cmd` then only names them
// in messages: kCommandLineCmdName). Reports the names at level 5, reads the
// CMD lines and, when they gave any command, rewrites `ini`; "No commands
// found to excecute" at level 3 otherwise. Only kEdited and kNoCommands did
// what was asked.
IniEditResult RunIniEdit(const RunOptions& options, const Logger& log, const std::string& ini, const std::string& cmd);

// Rewrites `ini` through a FileRewrite (src/base/file_rewrite.h): makes
// its backup (a hard link, else a copy; kept with Backup, and with
// CreateIni, which rebuilds an existing file only when its old content
// stays under the backup name), writes the new content through IniPass
// with `commands` and the search `SearchFor` picks for the verbosity, and
// puts it in place of `ini`, so `ini` holds either its complete old or its
// complete new content at every moment; new content that equals the old is
// not put in place. Every failure is reported at level 1 and returns false
// with `ini` as it was. The old content is not read with CreateIni; a
// missing `ini` is then created from the additions alone.
bool RewriteIniFile(const RunOptions& options, const Logger& log, const std::string& ini, CommandSet commands);

// `name` with its extension replaced by (or extended with) "bak":
// C:\WIN\SYSTEM.INI gives C:\WIN\SYSTEM.bak, PROGMAN gives PROGMAN.bak.
std::string BackupName(std::string_view name);

}  // namespace prask
