// A file system that passes every call on to another one: the base of file
// systems that change only a few calls (a test's faults on cue, a recorder
// of what a run changes), so that each holds only what it changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace prask {

// `Interface` is FileSystem or an interface derived from it; the calls it
// adds are left to the class that derives from this one.
template <typename Interface>
class ForwardingTo : public Interface {
 public:
  // `target` must outlive this object.
  explicit ForwardingTo(FileSystem* target) : target_(target) {}

  FileSystem* target() const { return target_; }

  Status OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) override {
    return target_->OpenLines(path, reader);
  }
  Status ReadAll(const std::string& path, std::string* data) override { return target_->ReadAll(path, data); }
  Status OpenBytes(const std::string& path, std::unique_ptr<ByteReader>* reader) override {
    return target_->OpenBytes(path, reader);
  }
  Status Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) override {
    return target_->Create(path, mode, out);
  }
  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override {
    return target_->BeginReplace(path, out);
  }
  Status Identify(const std::string& path, FileIdentity* identity) override {
    return target_->Identify(path, identity);
  }
  bool Exists(const std::string& path) override { return target_->Exists(path); }
  bool IsDirectory(const std::string& path) override { return target_->IsDirectory(path); }
  bool NameTaken(const std::string& path) override { return target_->NameTaken(path); }
  bool IsOnlyNameOf(const std::string& name, const std::string& path) override {
    return target_->IsOnlyNameOf(name, path);
  }
  bool SameFile(const std::string& a, const std::string& b) override { return target_->SameFile(a, b); }
  Status ListDirectory(const std::string& dir, std::vector<std::string>* names) override {
    return target_->ListDirectory(dir, names);
  }
  Status Remove(const std::string& path) override { return target_->Remove(path); }
  Status Rename(const std::string& from, const std::string& to) override { return target_->Rename(from, to); }
  Status Link(const std::string& from, const std::string& to) override { return target_->Link(from, to); }
  Status Copy(const std::string& from, const std::string& to) override { return target_->Copy(from, to); }
  Status CreateTempFile(const std::string& dir, std::string* name) override {
    return target_->CreateTempFile(dir, name);
  }
  Status LockForRewrite(const std::string& path, const LockWaitNotice& notice,
                        std::unique_ptr<FileLock>* lock) override {
    return target_->LockForRewrite(path, notice, lock);
  }
  void RemoveLeftovers(const std::string& path) override { target_->RemoveLeftovers(path); }
  Status LockForEdit(const std::string& path, const LockWaitNotice& notice, std::unique_ptr<FileLock>* lock) override {
    return target_->LockForEdit(path, notice, lock);
  }
  std::unique_ptr<RemovalMark> RemoveIfInterrupted(const std::string& path) override {
    return target_->RemoveIfInterrupted(path);
  }

 private:
  FileSystem* target_;
};

using ForwardingFileSystem = ForwardingTo<FileSystem>;

}  // namespace prask
