// A file system held in memory, for tests of what prask does to files
// without a disk, and that fails on cue: the n-th call that can fail does,
// as SQLite's tests fail their n-th I/O, so that a test can walk a run
// through every failure it can meet.
//
// Names are strings; a folder is what precedes the last "/", and "" is the
// current folder, which always exists. A file has an identity (its inode
// number) shared by all its names (hard links), its bytes and its mode.
// Symbolic links are not held. Replacements follow the real ones: the new
// content is written to `.NAME.prask-<digits>` beside the target, which
// Commit renames over it, giving it the target's mode. The rewrite lock of a
// folder is held by one lock object at a time; as a test runs on one
// thread, asking for a lock that is held fails at once ("Resource
// temporarily unavailable") instead of waiting.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace prask {

class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // The test's side: files made, changed in place and looked at without
  // counting as calls.
  void Write(const std::string& name, const std::string& bytes, unsigned mode = 0644);
  void MakeDirectory(const std::string& name);
  std::optional<std::string> Read(const std::string& name) const;
  // The identity of the file under `name`; 0 when there is none.
  long Inode(const std::string& name) const;
  unsigned Mode(const std::string& name) const;
  // Every file name, sorted (folders not among them).
  std::vector<std::string> FileNames() const;
  // True while some lock object of the folder of `name` lives.
  bool RewriteLocked(const std::string& name) const;

  // Faults on cue: the `nth` call (from 1) that can fail fails with
  // `error`, counted from now; 0 fails none. The calls that can fail are
  // those that return a Status: every call of the file system that does,
  // and the reads, writes, flushes, closes and commits of what it opens.
  void FailCall(long nth, const std::string& error = "Input/output error");
  // True when the armed fault was met.
  bool FaultMet() const { return fault_met_; }

  Status OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) override;
  Status ReadAll(const std::string& path, std::string* data) override;
  Status OpenBytes(const std::string& path, std::unique_ptr<ByteReader>* reader) override;
  Status Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) override;
  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override;
  Status Identify(const std::string& path, FileIdentity* identity) override;
  bool Exists(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  bool IsOnlyNameOf(const std::string& name, const std::string& path) override;
  bool SameFile(const std::string& a, const std::string& b) override;
  Status ListDirectory(const std::string& dir, std::vector<std::string>* names) override;
  Status Remove(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Link(const std::string& from, const std::string& to) override;
  Status Copy(const std::string& from, const std::string& to) override;
  Status CreateTempFile(const std::string& dir, std::string* name) override;
  Status LockForRewrite(const std::string& path, const LockWaitNotice& notice,
                        std::unique_ptr<FileLock>* lock) override;
  void RemoveLeftovers(const std::string& path) override;

 private:
  struct File {
    long inode;
    std::shared_ptr<std::string> bytes;
    unsigned mode;
  };
  // What it hands out (readers, outputs, replacements, locks) may outlive
  // a call, not the file system.
  class Reader;
  class Output;
  class MemoryReplacement;
  class Lock;

  // Counts one call that can fail; true (and *status set) when it is the
  // one to fail.
  bool Fails(Status* status);
  File* Find(const std::string& name);
  FileIdentity IdentityOf(const std::string& name) const;
  const File* Find(const std::string& name) const;
  bool FolderExists(const std::string& name) const;
  size_t LinksOf(long inode) const;
  File NewFile(std::string bytes, unsigned mode);

  std::map<std::string, File> files_;
  std::set<std::string> folders_;
  std::map<std::string, int> locks_;  // held rewrite locks, by folder
  long next_inode_ = 1;
  long calls_ = 0;
  long fail_at_ = 0;
  std::string error_;
  bool fault_met_ = false;
};

}  // namespace prask
