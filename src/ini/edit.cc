#include "src/ini/edit.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "platform/path.h"
#include "platform/platform.h"
#include "platform/text_lines.h"
#include "src/base/file_rewrite.h"
#include "src/base/rewrite_messages.h"
#include "src/base/log.h"
#include "src/ini/cmd_reader.h"
#include "src/ini/command_store.h"
#include "src/ini/old_text.h"
#include "src/ini/pass.h"
#include "src/ini/search.h"
#include "src/ini/writer.h"

namespace prask {
namespace {

constexpr const char* kIniScan = "INI-Scan  : ";
constexpr const char* kCmdScan = "CMD-Scan  : ";
constexpr const char* kNoCommands = "No commands found to excecute";
constexpr const char* kBackupNameTrace = "Backupname is: ";
constexpr const char* kIniNotFound = "INI file not found: ";
constexpr const char* kDeletingBackup = "Deleting Backupfile: ";
constexpr const char* kRemoveFailed = "Removefile failed: ";
constexpr const char* kRenameTo = "Rename to :";
constexpr const char* kRenameFailed = "Rename file failed: ";
constexpr const char* kReadFailed = "Read file failed: ";
constexpr const char* kProblem = "Problem: ";
constexpr const char* kInFile = "InFile :";
constexpr const char* kOutFile = "OutFile:";
constexpr const char* kDeletingNewBackup = "Deleting new backupfile: ";
constexpr const char* kBackupKept = "Backupfile kept: ";
constexpr const char* kNotText = "Not a text file, not edited: ";
constexpr const char* kBackupNameInUse = "Backupname in use, no backup made: ";
constexpr const char* kBackupNameInUseNotEdited = "Backupname in use, not edited: ";
constexpr const char* kUnchanged = "INI file unchanged: ";
constexpr const char* kBackupExtension = ".bak";

void ReportFailure(const Logger& log, const char* label, const std::string& name, const Status& status) {
  log.Msg(1, label, name);
  log.Msg(1, kProblem, status.error);
}

// The INI edit's words for the steps of its rewrite, the words of a rename
// of the INI file to its backup name, which the backup link stands for.
class IniRewriteMessages : public RewriteMessages {
 public:
  explicit IniRewriteMessages(const Logger& log) : RewriteMessages(log) {}

  void Starting(RewriteStep step, const std::string& name) override {
    if (step == RewriteStep::kRemoveOlderBackup) log_.Msg(5, kDeletingBackup, name);
    if (step == RewriteStep::kMakeBackup) log_.Msg(5, kRenameTo, name);
    if (step == RewriteStep::kRemoveBackup) log_.Msg(9, kDeletingNewBackup, name);
  }

  void Failed(RewriteStep step, const std::string& name, const Status& status) override {
    switch (step) {
      case RewriteStep::kRemoveOlderBackup:
        ReportFailure(log_, kRemoveFailed, name, status);
        break;
      case RewriteStep::kMakeBackup:
        ReportFailure(log_, kRenameFailed, name, status);
        break;
      case RewriteStep::kReadOld:
        ReportFailure(log_, kReadFailed, name, status);
        break;
      default:
        SayWriteFailed(log_, name, status);
        break;
    }
  }
};

// Looks at the old bytes before anything is written: binary data is not
// edited, and a file of LF line ends keeps them (*line_end); a file kept as
// it was written (`keep_layout`) gives its new lines the line end it uses
// most. Returns false, reported, when the file is not to be edited.
bool LookAtOldText(const Logger& log, FileRewrite& rewrite, bool keep_layout, std::string_view* line_end) {
  OldText old_text;
  if (rewrite.target_exists()) {
    std::unique_ptr<ByteReader> bytes;
    Status scanned = rewrite.ReadTarget(&bytes);
    if (scanned.ok) scanned = ScanOldText(*bytes, &old_text, /*count_line_ends=*/keep_layout);
    if (!scanned.ok) {
      ReportFailure(log, kReadFailed, rewrite.target(), scanned);
      return false;
    }
    if (old_text.HasNul) {
      log.Msg(1, kNotText, rewrite.target());
      return false;
    }
  }
  *line_end = keep_layout ? MostUsedLineEnd(old_text) : old_text.HasLf && !old_text.HasCr ? kLf : kCrLf;
  return true;
}

// Makes the backup the options ask for. With /b it is the one /b has always made,
// and replaces an older backup. Without /b the rewrite, atomic as it is, needs
// none: one is made only while the edit runs, and only when its name is
// free, for whatever stands there is not the run's to delete. /n keeps it,
// as the file is rebuilt from the additions and its old content lives on
// only there; an existing file is not rebuilt when it cannot keep it.
// Returns false, reported, when the edit is not to go on.
bool BackUp(const RunOptions& options, const Logger& log, FileRewrite& rewrite, const std::string& backup,
            BackupOutcome* outcome) {
  BackupPlan plan;
  plan.name = backup;
  plan.policy = options.Backup ? BackupPolicy::kReplacing : BackupPolicy::kIfNameFree;
  plan.keep = options.Backup || options.CreateIni;
  if (!rewrite.MakeBackup(plan, outcome)) return false;
  if (options.CreateIni && rewrite.target_exists() && *outcome != BackupOutcome::kMade) {
    log.Msg(1, kBackupNameInUseNotEdited, backup);
    return false;
  }
  if (*outcome == BackupOutcome::kNameInUse) log.Msg(5, kBackupNameInUse, backup);
  return true;
}

// Writes the new content through IniPass from the old lines (none with /n).
// Returns false, reported, when the old content could not be read whole.
bool WriteNewContent(const RunOptions& options, const Logger& log, FileRewrite& rewrite, CommandSet commands,
                     std::string_view line_end) {
  LineReader* old_lines = nullptr;
  if (!options.CreateIni && !rewrite.OpenOldLines(&old_lines)) return false;
  // An internal error in the pass unwinds from here: the rewrite rolls
  // back, which discards the new content; a backup made for the time of
  // the edit goes with it, as the INI file holds that content.
  std::unique_ptr<CommandSearch> search = MakeCommandSearch(SearchFor(log.verbosity()), std::move(commands));
  Status read = IniPass(log, *search, old_lines, rewrite.out(), line_end, options.KeepLayout);
  if (!read.ok) {
    ReportFailure(log, kReadFailed, rewrite.old_name(), read);
    return false;
  }
  return true;
}

}  // namespace

std::string BackupName(std::string_view name) {
  PathParts parts = SplitPath(name);
  return parts.drive + parts.dir + parts.name + kBackupExtension;
}

bool RewriteIniFile(const RunOptions& options, const Logger& log, const std::string& ini, CommandSet commands) {
  const std::string backup = BackupName(ini);
  log.Msg(9, kBackupNameTrace, backup);
  IniRewriteMessages messages(log);
  // Another run rewriting a file of the same folder waits until this one is
  // through, so neither edit is lost.
  FileRewrite rewrite(*Sys().fs, ini, &messages);
  if (rewrite.refused()) return false;
  if (!rewrite.target_exists() && !options.CreateIni) {
    log.Msg(1, kIniNotFound, ini);
    ReportFailure(log, kRenameFailed, backup, Status::FromErrno(ENOENT));
    return false;
  }
  std::string_view line_end;
  BackupOutcome backed_up = BackupOutcome::kNone;
  if (!LookAtOldText(log, rewrite, options.KeepLayout, &line_end) ||
      !BackUp(options, log, rewrite, backup, &backed_up) || !rewrite.Begin()) {
    return false;
  }
  log.Msg(5, kInFile, backed_up == BackupOutcome::kNameInUse ? ini : backup);
  log.Msg(5, kOutFile, ini);
  if (!WriteNewContent(options, log, rewrite, std::move(commands), line_end)) return false;
  bool unchanged = false;
  if (!rewrite.Commit(&unchanged)) return false;
  // The old content was not read; the backup is the only place it is left.
  if (options.CreateIni && !options.Backup && backed_up == BackupOutcome::kMade) log.Msg(3, kBackupKept, backup);
  if (unchanged) log.Msg(5, kUnchanged, ini);
  return true;
}

IniEditResult RunIniEdit(const RunOptions& options, const Logger& log, const std::string& ini, const std::string& cmd) {
  log.Msg(5, kIniScan, ini);
  log.Msg(5, kCmdScan, cmd);
  bool cut_short = false;
  std::optional<CommandSet> commands;
  if (options.CmdLines.empty()) {
    commands = ReadCmdFile(log, cmd, &cut_short);
  } else {
    // The lines of --cmd, read as the lines of a CMD file are.
    std::string text;
    for (const std::string& line : options.CmdLines) text.append(line).append("\n");
    std::unique_ptr<LineReader> lines = MakeStringLineReader(std::move(text));
    commands = ReadCmdLines(log, *lines, cmd, &cut_short);
  }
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
