// The INI edit: read the CMD file, rewrite the INI file in one pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "src/base/options.h"

namespace prask {

enum class IniEditResult {
  kEdited,      // the INI file was rewritten
  kNoCommands,  // the CMD file gave no command; nothing was touched
  kFailed,      // the CMD file could not be opened, or the rewrite failed
};

// The state of one pass over the old lines; nothing of it survives the pass.
struct PassState {
  // The header of the section being read, upper-cased, brackets included;
  // empty before the first header.
  std::string CurrentSection;
  // 1 until the first header is written; every later header gets one empty
  // line in front of it.
  int32_t FirstSection = 1;
  // 1 while the lines of a section named by a DeleteSection command are read.
  int32_t DeletingSection = 0;
  // 1 while the lines of a section named by a CommentSection command are read.
  int32_t CommentingSection = 0;
};

// The INI edit mode: `ini` edited with the commands of `cmd`. Reports the
// names at level 5, reads the CMD file and, when it gave any command,
// rewrites `ini`; "No commands found to excecute" at level 3 otherwise. The
// command lists are empty afterwards, also when the program ends on the way.
IniEditResult RunIniEdit(const RunOptions& options, const std::string& ini, const std::string& cmd);

// Makes the backup of `ini` (a hard link, else a copy; kept only with
// Backup), writes the new content through IniPass to a temporary file and
// puts it in place of `ini`, so `ini` holds either its complete old or its
// complete new content at every moment. Every failure is reported at
// level 1 and returns false with `ini` as it was. The old content is not read
// with CreateIni; a missing `ini` is then created from the additions alone.
bool RewriteIniFile(const RunOptions& options, const std::string& ini);

// `name` with its extension replaced by (or extended with) "bak":
// C:\WIN\SYSTEM.INI gives C:\WIN\SYSTEM.bak, PROGMAN gives PROGMAN.bak.
std::string BackupName(std::string_view name);

// One pass over the old lines of `in` (null: no old content) that writes the
// new lines to `out` with the commands of CommandList and ReplaceList, and
// the additions at the section ends and the end. A byte-order mark at the
// start of the old content is written back first. Returns the reader's status:
// when reading failed, the output is incomplete and must not be used.
// Failures of `out` stick in it and are left to its owner.
Status IniPass(const RunOptions& options, LineReader* in, OutputFile& out);

}  // namespace prask
