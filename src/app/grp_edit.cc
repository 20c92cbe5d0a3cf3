#include "src/app/grp_edit.h"

#include <memory>

#include "platform/conventions.h"
#include "platform/platform.h"
#include "src/progman/gri_to_grp.h"
#include "src/progman/grp_to_gri.h"
#include "src/base/file_rewrite.h"
#include "src/base/log.h"
#include "src/base/rewrite_messages.h"
#include "src/ini/edit.h"

namespace prask {
namespace {

constexpr const char kTmpFilename[] = "TMPFilename :";
constexpr const char kTmpNamePath[] = "TMP-Name&Path :";
constexpr const char kNoTempDir[] = "TEMP or TMP environment not found";
constexpr const char kCantCreateTemp[] = "Can't create temporary file: ";
constexpr const char kProblem[] = "Problem: ";

// Removes the temporary GRI file, and the backup an INI edit made of it,
// however the edit ends: also when the run is interrupted.
class TempFiles {
 public:
  TempFiles(std::string temp, std::string backup, bool backup_was_there)
      : temp_(std::move(temp)), backup_(std::move(backup)), backup_was_there_(backup_was_there) {
    FileSystem& fs = *Sys().fs;
    temp_mark_ = fs.RemoveIfInterrupted(temp_);
    if (!backup_was_there_) backup_mark_ = fs.RemoveIfInterrupted(backup_);
  }
  ~TempFiles() {
    FileSystem& fs = *Sys().fs;
    fs.Remove(temp_);
    if (!backup_was_there_ && fs.Exists(backup_)) fs.Remove(backup_);
  }

 private:
  std::string temp_;
  std::string backup_;
  bool backup_was_there_;
  std::unique_ptr<RemovalMark> temp_mark_;
  std::unique_ptr<RemovalMark> backup_mark_;
};

std::string TempDirectory() {
  Environment& env = *Sys().env;
  std::optional<std::string> dir = env.GetPath("TEMP");
  if (!dir || dir->empty()) dir = env.GetPath("TMP");
  return dir ? *dir : std::string();
}

}  // namespace

bool RunGrpCmd(const RunOptions& options, const Logger& log, const std::string& grp, const std::string& cmd,
               bool traces) {
  FileSystem& fs = *Sys().fs;
  // The group file is read and then replaced: it must be one that may be.
  RewriteMessages words(log);
  if (!FileRewrite::MayReplace(fs, grp, &words)) return false;
  // Another GRP edit of the same group file waits until this one has
  // written its result back, and then edits that result: neither edit is
  // lost. Where the system gives no lock (or the group file cannot be
  // opened, which the decompile reports), the edit goes on unguarded.
  std::unique_ptr<FileLock> lock;
  fs.LockForEdit(
      grp, [&](const std::string& folder) { SayWaiting(log, folder); }, &lock);
  std::string dir = TempDirectory();
  std::string bare;
  Status created = fs.CreateTempFile(dir, &bare);
  // The directory is joined as it is, even when it ends in a separator.
  std::string full = dir.empty() ? bare : dir + kDirSeparator + bare;
  if (traces) log.Msg(9, kTmpFilename, bare);
  if (dir.empty()) log.Msg(3, kNoTempDir, "");
  if (traces) log.Msg(9, kTmpNamePath, full);
  if (!created.ok) {
    log.Msg(1, kCantCreateTemp, full);
    log.Msg(1, kProblem, created.error);
    return false;
  }
  std::string backup = BackupName(full);
  TempFiles cleanup(full, backup, fs.Exists(backup));

  if (!DecompileGrp(options, log, grp, full)) return false;
  switch (RunIniEdit(options, log, full, cmd)) {
    case IniEditResult::kNoCommands:
      return true;
    case IniEditResult::kFailed:
      return false;
    case IniEditResult::kEdited:
      return CompileGri(options, log, grp, full);
    case IniEditResult::kEditedInPart:
      // The edit the commands asked for is made; that the rest of the CMD
      // file was not read still fails the run.
      CompileGri(options, log, grp, full);
      return false;
  }
  return false;
}

}  // namespace prask
