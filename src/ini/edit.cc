#include "src/ini/edit.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "platform/path.h"
#include "platform/platform.h"
#include "src/base/log.h"
#include "src/ini/cmd_reader.h"
#include "src/ini/command_store.h"
#include "src/ini/old_content.h"
#include "src/ini/pass.h"
#include "src/ini/search.h"
#include "src/ini/writer.h"

namespace prask {
namespace {

constexpr const char* kIniScan = "INI-Scan  : ";
constexpr const char* kCmdScan = "CMD-Scan  : ";
constexpr const char* kNoCommands = "No commands found to excecute";
constexpr const char* kBackupNameTrace = "Backupname is: ";
constexpr const char* kDeletingBackup = "Deleting Backupfile: ";
constexpr const char* kRemoveFailed = "Removefile failed: ";
constexpr const char* kRenameTo = "Rename to :";
constexpr const char* kRenameFailed = "Rename file failed: ";
constexpr const char* kReadFailed = "Read file failed: ";
constexpr const char* kWriteFailed = "Write file failed: ";
constexpr const char* kProblem = "Problem: ";
constexpr const char* kInFile = "InFile :";
constexpr const char* kOutFile = "OutFile:";
constexpr const char* kDeletingNewBackup = "Deleting new backupfile: ";
constexpr const char* kBackupKept = "Backupfile kept: ";
constexpr const char* kNotText = "Not a text file, not edited: ";
constexpr const char* kBackupNameInUse = "Backupname in use, no backup made: ";
constexpr const char* kUnchanged = "INI file unchanged: ";
constexpr const char* kBackupExtension = ".bak";

void ReportFailure(const Logger& log, const char* label, const std::string& name, const Status& status) {
  log.Msg(1, label, name);
  log.Msg(1, kProblem, status.error);
}

}  // namespace

std::string BackupName(std::string_view name) {
  PathParts parts = SplitPath(name);
  return parts.drive + parts.dir + parts.name + kBackupExtension;
}

bool RewriteIniFile(const RunOptions& options, const Logger& log, const std::string& ini, CommandSet commands) {
  FileSystem& fs = *Sys().fs;
  const std::string backup = BackupName(ini);
  log.Msg(9, kBackupNameTrace, backup);
  // Another run rewriting a file of the same folder waits until this one is
  // through, so neither edit is lost. Where the system gives no lock, the
  // edit goes on unguarded, as it would without one.
  std::unique_ptr<FileLock> lock;
  const bool locked = fs.LockForRewrite(ini, &lock).ok && lock != nullptr;
  // With the lock held, no other run is writing a new content of this file:
  // a temporary file of it is what a stopped run left.
  if (locked) fs.RemoveLeftovers(ini);
  const bool ini_present = fs.Exists(ini);
  if (!ini_present && !options.CreateIni) {
    ReportFailure(log, kRenameFailed, backup, Status::FromErrno(ENOENT));
    return false;
  }
  // What the old bytes are decides before anything is written: binary data
  // is not edited, and a file of LF line ends keeps them.
  OldText old_text;
  if (ini_present) {
    Status scanned = ScanOldText(fs, ini, &old_text, /*count_line_ends=*/options.KeepLayout);
    if (!scanned.ok) {
      ReportFailure(log, kReadFailed, ini, scanned);
      return false;
    }
    if (old_text.HasNul) {
      log.Msg(1, kNotText, ini);
      return false;
    }
  }
  // A file kept as it was written gives its new lines the line end it uses
  // most.
  const std::string_view line_end = options.KeepLayout                  ? MostUsedLineEnd(old_text)
                                    : old_text.HasLf && !old_text.HasCr ? kLf
                                                                        : kCrLf;

  // A file whose own name is its backup name (X.bak), or that is reached
  // through a symbolic link of that name, gets no backup: making one would
  // first delete the file itself.
  const bool own_backup_name = backup == ini || fs.IsOnlyNameOf(backup, ini);
  // Without /b the backup only lives while the edit runs, and the rewrite is
  // atomic without it: whatever stands under its name already is not the
  // run's to delete. /n needs the backup, as the old content is not read.
  const bool backup_name_in_use =
      ini_present && !own_backup_name && !options.Backup && !options.CreateIni && fs.NameTaken(backup);
  const bool make_backup = ini_present && !own_backup_name && !backup_name_in_use;
  if (backup_name_in_use) log.Msg(5, kBackupNameInUse, backup);
  if (make_backup) {
    if (fs.Exists(backup)) {
      log.Msg(5, kDeletingBackup, backup);
      Status removed = fs.Remove(backup);
      if (!removed.ok) {
        ReportFailure(log, kRemoveFailed, backup, removed);
        return false;
      }
    }
    log.Msg(5, kRenameTo, backup);
    if (!fs.Link(ini, backup).ok) {
      Status copied = fs.Copy(ini, backup);
      if (!copied.ok) {
        ReportFailure(log, kRenameFailed, backup, copied);
        return false;
      }
    }
  }

  std::unique_ptr<Replacement> replacement;
  Status begun = fs.BeginReplace(ini, &replacement);
  if (!begun.ok) {
    ReportFailure(log, kWriteFailed, ini, begun);
    return false;
  }
  const std::string& old_name = make_backup ? backup : ini;
  log.Msg(5, kInFile, backup_name_in_use ? ini : backup);
  log.Msg(5, kOutFile, ini);
  std::unique_ptr<LineReader> old_lines;
  if (!options.CreateIni) {
    Status opened = fs.OpenLines(old_name, &old_lines);
    if (!opened.ok) {
      ReportFailure(log, kReadFailed, old_name, opened);
      return false;
    }
  }
  // The new content is compared with the old as it is written; a file that
  // comes out the same is left as it is (its inode, times and links).
  std::unique_ptr<ByteReader> old_bytes;
  if (ini_present && !fs.OpenBytes(ini, &old_bytes).ok) old_bytes.reset();
  std::unique_ptr<ComparingOutput> comparing;
  if (old_bytes != nullptr) comparing = std::make_unique<ComparingOutput>(replacement->out(), std::move(old_bytes));
  OutputFile& out = comparing != nullptr ? static_cast<OutputFile&>(*comparing) : replacement->out();
  // An internal error in the pass unwinds from here: the replacement goes
  // uncommitted, which discards the new content, and the backup stays.
  std::unique_ptr<CommandSearch> search = MakeCommandSearch(SearchFor(log.verbosity()), std::move(commands));
  Status read = IniPass(log, *search, old_lines.get(), out, line_end, options.KeepLayout);
  if (!read.ok) {
    ReportFailure(log, kReadFailed, old_name, read);
    return false;
  }
  const bool unchanged = comparing != nullptr && comparing->Same();
  // The old content is closed before the new file takes its name: Windows
  // refuses to replace a file that is still open.
  comparing.reset();
  old_lines.reset();
  if (unchanged) {
    replacement.reset();
  } else {
    Status committed = replacement->Commit();
    if (!committed.ok) {
      ReportFailure(log, kWriteFailed, ini, committed);
      return false;
    }
  }
  if (!options.Backup && make_backup) {
    if (options.CreateIni) {
      // The old content was not read; the backup is the only place it is left.
      log.Msg(3, kBackupKept, backup);
    } else {
      log.Msg(9, kDeletingNewBackup, backup);
      fs.Remove(backup);
    }
  }
  if (unchanged) log.Msg(5, kUnchanged, ini);
  return true;
}

IniEditResult RunIniEdit(const RunOptions& options, const Logger& log, const std::string& ini, const std::string& cmd) {
  log.Msg(5, kIniScan, ini);
  log.Msg(5, kCmdScan, cmd);
  bool cut_short = false;
  std::optional<CommandSet> commands = ReadCmdFile(log, cmd, &cut_short);
  if (commands && !commands->empty()) {
    if (log.Shows(9)) {
      DumpCommands(log, *commands);
      DumpReplaces(log, *commands);
    }
    if (!RewriteIniFile(options, log, ini, std::move(*commands))) return IniEditResult::kFailed;
    return cut_short ? IniEditResult::kEditedInPart : IniEditResult::kEdited;
  }
  log.Msg(3, kCmdScan, kNoCommands);
  return commands && !cut_short ? IniEditResult::kNoCommands : IniEditResult::kFailed;
}

}  // namespace prask
