#include "src/ini/pass.h"

#include <cerrno>
#include <memory>

#include "platform/path.h"
#include "src/ini/search_index.h"
#include "src/ini/cmd_reader.h"
#include "src/ini/command_store.h"
#include "src/base/text.h"
#include "src/ini/writer.h"
#include "src/base/log.h"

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

constexpr const char* kBackupExtension = ".bak";
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

constexpr const char* kCommentSectionTrace = "Commentsection: ";
constexpr const char* kDeleteSectionTrace = "Deletesection : ";
constexpr const char* kFirstSectionTrace = "End of Firstsection : ";
constexpr const char* kCommentLineTrace = "Commentline: ";

// Releases both command lists when the run ends, however it ends.
struct FreeListsAtEnd {
  FreeListsAtEnd() = default;
  FreeListsAtEnd(const FreeListsAtEnd&) = delete;
  FreeListsAtEnd& operator=(const FreeListsAtEnd&) = delete;
  ~FreeListsAtEnd() {
    FreeCommands();
    FreeReplaces();
  }
};

// *upper = `text` upper-cased, reusing its storage.
void UpperInto(std::string_view text, std::string* upper) {
  upper->resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) (*upper)[i] = UpperChar(text[i]);
}

void ReportFailure(const RunOptions& options, const char* label, const std::string& name, const Status& status) {
  LogMsg(options.Verbose, 1, label, name);
  LogMsg(options.Verbose, 1, kProblem, status.error);
}

class Pass {
 public:
  Pass(const RunOptions& options, IniWriter& out, CommandSearch& search)
      : options_(options), out_(out), search_(search) {
    search_.EnterSection(state_.CurrentSection);
  }

  void Line(std::string_view line) {
    if (line.empty()) return;  // blank lines are never written
    if (line[0] == ';') {
      if (line.size() <= 2) {
        ShortComment(line);
      } else if (line[1] == '[') {
        CommentedHeader(line);
      } else {
        CommentedKeyLine(line);
      }
    } else if (line[0] == '[') {
      Header(line);
    } else if (state_.DeletingSection != 0) {
      // The lines of a deleted section go with it.
    } else if (state_.CommentingSection != 0) {
      WriteLine(out_, line);
    } else {
      search_.HandleKeyLine(options_, out_, line);
    }
  }

  void End() {
    EndOfSection();
    state_.DeletingSection = 0;
    state_.CommentingSection = 0;
    search_.WriteNewSections(options_, out_, state_);
  }

 private:
  void EndOfSection() { search_.FlushSection(options_, out_, state_.DeletingSection, state_.CommentingSection); }

  void EnterSection(std::string_view header) {
    UpperInto(header, &state_.CurrentSection);
    search_.EnterSection(state_.CurrentSection);
  }

  void ShortComment(std::string_view line) {
    if (state_.DeletingSection == 0) WriteLine(out_, line);
  }

  void Header(std::string_view line) {
    if (!state_.CurrentSection.empty()) EndOfSection();
    EnterSection(line);
    state_.DeletingSection = 0;
    state_.CommentingSection = 0;
    if (const CmdNode* command = search_.SectionCommand()) {
      if (command->Kind == CommentSection) {
        LogMsg(options_.Verbose, 9, kCommentSectionTrace, state_.CurrentSection);
        state_.CommentingSection = 1;
      } else {
        LogMsg(options_.Verbose, 9, kDeleteSectionTrace, state_.CurrentSection);
        state_.DeletingSection = 1;
      }
    }
    if (state_.DeletingSection != 0) return;
    if (state_.FirstSection != 0) {
      LogMsg(options_.Verbose, 9, kFirstSectionTrace, state_.CurrentSection);
      state_.FirstSection = 0;
    } else {
      WriteLine(out_, "");
    }
    if (state_.CommentingSection != 0) {
      LogMsg(options_.Verbose, 9, kCommentLineTrace, line);
      WriteLine(out_, std::string(";").append(line));
    } else {
      WriteLine(out_, line);
    }
  }

  // A commented header ends the section before it like a header does, and
  // the lines below it belong to its section, which commands may revive.
  void CommentedHeader(std::string_view line) {
    if (state_.FirstSection == 0) WriteLine(out_, "");
    EndOfSection();
    EnterSection(line.substr(1));
    state_.FirstSection = 0;
    state_.DeletingSection = 0;
    state_.CommentingSection = 0;
    if (search_.RevivesSection()) {
      WriteLine(out_, line.substr(1));
    } else {
      WriteLine(out_, line);
    }
  }

  // Written, or uncommented, also inside a deleted or commented section.
  void CommentedKeyLine(std::string_view line) {
    if (search_.UncommentsKeyLine(line)) {
      WriteLine(out_, line.substr(1));
    } else {
      WriteLine(out_, line);
    }
  }

  const RunOptions& options_;
  IniWriter& out_;
  CommandSearch& search_;
  PassState state_;
};

}  // namespace

std::string BackupName(std::string_view name) {
  PathParts parts = SplitPath(name);
  return parts.drive + parts.dir + parts.name + kBackupExtension;
}

Status IniPass(const RunOptions& options, LineReader* in, OutputFile& out) {
  std::unique_ptr<CommandSearch> search = MakeCommandSearch(options);
  IniWriter writer(out);
  Pass pass(options, writer, *search);
  // One line in memory at a time: the line where the reader holds it, or
  // where the search keeps it once a replacement changed it.
  std::string_view line;
  // The byte-order mark is known once the first line has been read, and
  // nothing has been written before.
  bool more = in != nullptr && in->ReadLineView(&line);
  if (in != nullptr && in->HadByteOrderMark()) writer.Write(kByteOrderMark);
  while (more) {
    search->ReplaceLine(options, &line);
    pass.Line(line);
    more = in->ReadLineView(&line);
  }
  if (in != nullptr && !in->status().ok) return in->status();
  pass.End();
  writer.Flush();
  return Status::Ok();
}

bool RewriteIniFile(const RunOptions& options, const std::string& ini) {
  FileSystem& fs = *Sys().fs;
  const std::string backup = BackupName(ini);
  LogMsg(options.Verbose, 9, kBackupNameTrace, backup);
  // Another run rewriting a file of the same folder waits until this one is
  // through, so neither edit is lost. Where the system gives no lock, the
  // edit goes on unguarded, as it would without one.
  std::unique_ptr<FileLock> lock;
  fs.LockForRewrite(ini, &lock);
  const bool ini_present = fs.Exists(ini);
  if (!ini_present && options.CreateIni == 0) {
    ReportFailure(options, kRenameFailed, backup, Status::FromErrno(ENOENT));
    return false;
  }
  // A file whose own name is its backup name (X.bak), or that is reached
  // through a symbolic link of that name, gets no backup: making one would
  // first delete the file itself.
  const bool make_backup = ini_present && backup != ini && !fs.IsOnlyNameOf(backup, ini);
  if (make_backup) {
    if (fs.Exists(backup)) {
      LogMsg(options.Verbose, 5, kDeletingBackup, backup);
      Status removed = fs.Remove(backup);
      if (!removed.ok) {
        ReportFailure(options, kRemoveFailed, backup, removed);
        return false;
      }
    }
    LogMsg(options.Verbose, 5, kRenameTo, backup);
    if (!fs.Link(ini, backup).ok) {
      Status copied = fs.Copy(ini, backup);
      if (!copied.ok) {
        ReportFailure(options, kRenameFailed, backup, copied);
        return false;
      }
    }
  }

  std::unique_ptr<Replacement> replacement;
  Status begun = fs.BeginReplace(ini, &replacement);
  if (!begun.ok) {
    ReportFailure(options, kWriteFailed, ini, begun);
    return false;
  }
  LogMsg(options.Verbose, 5, kInFile, backup);
  LogMsg(options.Verbose, 5, kOutFile, ini);
  std::unique_ptr<LineReader> old_lines;
  if (options.CreateIni == 0) {
    const std::string& old_name = make_backup ? backup : ini;
    Status opened = fs.OpenLines(old_name, &old_lines);
    if (!opened.ok) {
      ReportFailure(options, kReadFailed, old_name, opened);
      return false;
    }
  }
  // An internal error in the pass unwinds from here: the replacement goes
  // uncommitted, which discards the new content, and the backup stays.
  Status read = IniPass(options, old_lines.get(), replacement->out());
  if (!read.ok) {
    ReportFailure(options, kReadFailed, make_backup ? backup : ini, read);
    return false;
  }
  Status committed = replacement->Commit();
  if (!committed.ok) {
    ReportFailure(options, kWriteFailed, ini, committed);
    return false;
  }
  if (options.Backup == 0 && make_backup) {
    if (options.CreateIni != 0) {
      // The old content was not read; the backup is the only place it is left.
      LogMsg(options.Verbose, 3, kBackupKept, backup);
    } else {
      LogMsg(options.Verbose, 9, kDeletingNewBackup, backup);
      fs.Remove(backup);
    }
  }
  return true;
}

IniEditResult RunIniEdit(const RunOptions& options, const std::string& ini, const std::string& cmd) {
  FreeListsAtEnd free_lists;
  LogMsg(options.Verbose, 5, kIniScan, ini);
  LogMsg(options.Verbose, 5, kCmdScan, cmd);
  bool read = ReadCmdFile(options, cmd);
  if (read && (CommandList != nullptr || ReplaceList != nullptr)) {
    if (options.Verbose >= 9) {
      DumpCommands(options);
      DumpReplaces(options);
    }
    return RewriteIniFile(options, ini) ? IniEditResult::kEdited : IniEditResult::kFailed;
  }
  LogMsg(options.Verbose, 3, kCmdScan, kNoCommands);
  return read ? IniEditResult::kNoCommands : IniEditResult::kFailed;
}

}  // namespace prask
