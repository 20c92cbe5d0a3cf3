// A file system that keeps whatever a fuzz input makes prask do inside one
// scratch folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace prask::fuzz {

// Passes every call on to `inner` with the path taken relative to `root`.
// A path that could lead out of the folder, an absolute one or one with a
// ".." component (between / or \ separators), is refused with "Permission
// denied" before the system sees it, and Exists and IsDirectory say false
// for it. So that a batch which keeps starting itself still ends quickly,
// every call after the run's budget is used up is refused the same way.
class ConfinedFileSystem : public FileSystem {
 public:
  ConfinedFileSystem(FileSystem& inner, std::string root) : inner_(inner), root_(std::move(root)) {}

  // Allows `calls` more calls; the fuzz run sets it at its start.
  void SetBudget(long calls) { budget_ = calls; }

  Status OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) override;
  Status ReadAll(const std::string& path, std::string* data) override;
  Status Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) override;
  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override;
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
  Status Identify(const std::string& path, FileIdentity* identity) override;
  Status LockForRewrite(const std::string& path, const LockWaitNotice& notice,
                        std::unique_ptr<FileLock>* lock) override;

 private:
  // Stores in *real the path under the root for `path`, spending one call
  // of the budget. An empty `path` names the root itself when it stands for
  // a directory, and stays empty (a name that never exists) otherwise.
  // False when the path is refused.
  bool Confine(const std::string& path, bool directory, std::string* real);

  FileSystem& inner_;
  std::string root_;
  long budget_ = 0;
};

// True when `path` could reach outside the folder it is taken in.
bool LeavesFolder(const std::string& path);

}  // namespace prask::fuzz
