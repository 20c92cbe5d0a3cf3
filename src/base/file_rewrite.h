// Replacing a user's file. Every file prask rewrites (an INI file, the GRI
// text of /d, the group file of /c and of a GRP edit's last step) goes
// through a FileRewrite, in the manner of git's lock files: the rewrite
// lock of the target's folder is held from the start, the new content is
// written to a temporary file beside the target, and then exactly one of
// Commit or a rollback follows (the destructor rolls back whatever was not
// committed, also on an early return or while unwinding). The callers say
// what to write, which backup to keep and whether the old content is to be
// looked at first; the temporary file, the link or copy of a backup, the
// flush to disk, the owner and mode, the rename and every clean-up on
// failure stay inside. It works through the FileSystem it is given, so
// that --check's overlay and --diff's recorder see the very calls a real
// run makes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace prask {

class OldContent;

// What a rewrite does about the backup of its target.
enum class BackupPolicy {
  kNone,        // no backup
  kIfNameFree,  // a backup only when nothing stands under its name; whatever does stays as it is
  kReplacing,   // a backup always: what stands under its name is removed first
};

struct BackupPlan {
  BackupPolicy policy = BackupPolicy::kNone;
  std::string name;  // the backup name; empty: there is none, and no backup is made
  bool keep = true;  // false: the backup goes again once the rewrite is committed
};

// What became of the backup.
enum class BackupOutcome {
  kNone,       // none was asked for, there is no name, or there is no old file
  kMade,       // a link to the old file, else a copy of it
  kNameInUse,  // kIfNameFree found the name taken: no backup, nothing touched
  kOwnName,    // the backup name is the target's own (X.bak, or a link to it): no backup can be made
};

// The steps of a rewrite that its observer hears of.
enum class RewriteStep {
  kRemoveOlderBackup,  // kReplacing: what stands under the backup name goes
  kMakeBackup,         // the backup is made
  kReadOld,            // the old content is opened to be read as lines
  kBegin,              // the temporary file is made
  kCommit,             // the new content is flushed and takes the target's name
  kRemoveBackup,       // a backup not to be kept goes (a failure is not reported)
};

// Hears what a rewrite does, so that each caller says it in its own words.
// The name is the file the step acts on: the backup name for the backup
// steps, the file read for kReadOld, the target otherwise.
// src/base/rewrite_messages.h has the words that every rewrite shares.
class RewriteObserver {
 public:
  virtual ~RewriteObserver() = default;
  // Just before `step` acts on `name`.
  virtual void Starting(RewriteStep /*step*/, const std::string& /*name*/) {}
  // `step` failed with `status`; the rewrite goes no further and nothing
  // of it is left but a backup it keeps. May end the program.
  virtual void Failed(RewriteStep /*step*/, const std::string& /*name*/, const Status& /*status*/) {}
  // The rewrite of `name` refused to go on, or could not make its result
  // durable (see Failure: `name` is the target, or for kFlushFailed its
  // folder, and `problem` the system's text for a failed flush).
  virtual void Refused(Failure /*why*/, const std::string& /*name*/, const std::string& /*problem*/) {}
  // The new file `name` could not take over what `what` says of the old one.
  virtual void NotKeptOf(const std::string& /*name*/, const NotKept& /*what*/) {}
  // The rewrite has been waiting for the lock of `folder` for a second.
  virtual void Waiting(const std::string& /*folder*/) {}
};

class FileRewrite {
 public:
  // True when `target` may be replaced: it is no FIFO, device or socket,
  // and no link in a shared folder that is not followed stands in its way
  // (see FileSystem). Otherwise `observer` (which may be null) hears why
  // (Refused), and nothing was locked, made or opened. A rewrite asks this
  // first; ask it too before anything else reads a file to be replaced.
  static bool MayReplace(FileSystem& fs, const std::string& target, RewriteObserver* observer);

  // Unless MayReplace refuses (see refused()): waits for the rewrite lock
  // of the folder of `target` (of the file a symbolic link names), where
  // the file system gives one, and then removes what runs stopped before
  // their end left of `target`: no live run's temporary file is among it,
  // as every run holds that lock until its rewrite is committed or rolled
  // back. What stands under the name then is the file that the new
  // content replaces: should another program change it meanwhile, the
  // commit refuses (kChanged). `observer` may be null; it and `fs` must
  // outlive this object.
  FileRewrite(FileSystem& fs, std::string target, RewriteObserver* observer);
  // Rolls back what is not committed: the temporary file goes, the target
  // stays as it was, and so does a backup to be kept; one made only for the
  // time of the rewrite goes, as the target still holds that content. The
  // lock goes last.
  ~FileRewrite();
  FileRewrite(const FileRewrite&) = delete;
  FileRewrite& operator=(const FileRewrite&) = delete;

  const std::string& target() const { return target_; }

  // True when the target is not to be replaced (see MayReplace): the
  // observer heard why, and every later step fails without a word.
  bool refused() const { return refused_; }

  // True when a file stands under the target's name (symbolic links
  // followed), as found once the lock was held.
  bool target_exists() const { return target_exists_; }

  // Opens the target's bytes as they stand, for a look before anything is
  // written (which kind of text it holds, whether it may be replaced).
  Status ReadTarget(std::unique_ptr<ByteReader>* reader);
  // The same, the whole file into *data.
  Status ReadTarget(std::string* data);

  // Makes the backup of an existing target as `plan` says, and stores what
  // became of it in *outcome. Returns false when a step failed (the
  // observer heard which): nothing is then written, and a file removed
  // under the backup name stays removed. Call it at most once, before
  // Begin.
  bool MakeBackup(const BackupPlan& plan, BackupOutcome* outcome);

  // The file the old content is read from: the backup when one was made
  // (it holds the same bytes), else the target.
  const std::string& old_name() const { return old_name_; }

  // Stores in *lines the old content as lines (LineReader's rules), for the
  // new content to be made from; the comparison of the new content with
  // the old rides on this one reading. Call it before the first write, at
  // most once. Returns false when the old content cannot be opened
  // (kReadOld); a failure while reading shows in the reader's status(). The
  // reader lives until Commit or the rollback.
  bool OpenOldLines(LineReader** lines);

  // Makes the temporary file beside the target. Returns false when it
  // cannot be made (kBegin).
  bool Begin();

  // Where the new content goes, after Begin. A failed write sticks and is
  // reported by Commit.
  OutputFile& out();

  // Puts the new content in place: flushed to disk, with the owner, the
  // attributes and the mode of the old file (what cannot be given is told,
  // NotKeptOf), renamed over the target, so that the target holds its
  // complete old or its complete new content at every moment; but only
  // while the file under the target's name is the one found when the lock
  // was granted (else Refused kChanged). New content that equals the old
  // byte for byte is not put in place: the target stays as it is (its
  // inode, times and links), and *unchanged is set. Then a backup not to be
  // kept goes (kRemoveBackup). Returns false when the new content could not
  // be put in place (kCommit, kChanged); the target is then as it was. Also
  // false when it is in place but its folder could not be flushed to disk
  // (kFlushFailed): the backup then stays, whatever the plan said, as it
  // holds the old content. Call it once, after Begin.
  bool Commit(bool* unchanged = nullptr);

  // The new content in one piece: when the target holds these bytes
  // already, nothing is written, no temporary file either, and *unchanged
  // is set; otherwise Begin, the write and Commit. Returns false when a step
  // failed (kBegin or kCommit).
  bool ReplaceWith(std::string_view content, bool* unchanged = nullptr);

 private:
  class ComparedOutput;

  // The old content, once the target is known to exist.
  OldContent* Old();
  // Opens the old content (the backup or the target) as bytes.
  Status OpenOld(std::unique_ptr<ByteReader>* reader);
  // Removes the backup when it is not to be kept.
  void DropBackup();
  // Looks at the target once the lock is held; false when it is refused.
  bool LookAtTarget();

  FileSystem& fs_;
  const std::string target_;
  RewriteObserver* observer_;
  RewriteObserver quiet_;           // when the caller gives none
  std::unique_ptr<FileLock> lock_;  // before what it guards, so that it goes after it
  bool refused_ = false;
  bool target_exists_ = false;
  FileIdentity identity_;  // the target, as found once the lock was held
  bool in_place_ = false;  // the target holds the new content (put in place, or there already)
  std::string old_name_;
  std::string backup_;  // the backup made, "" for none
  bool keep_backup_ = true;
  std::unique_ptr<RemovalMark> backup_mark_;  // a backup not to be kept goes also when the run is interrupted
  std::unique_ptr<OldContent> old_;
  std::unique_ptr<Replacement> replacement_;
  std::unique_ptr<ComparedOutput> out_;
};

}  // namespace prask
