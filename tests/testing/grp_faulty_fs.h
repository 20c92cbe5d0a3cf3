// A file system for the group converter tests that passes every call to the
// real one, except the failures a test switches on. Install it after a
// TestPlatform; it goes with its scope.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace prask {

class FaultyFileSystem : public FileSystem {
 public:
  FaultyFileSystem() : real_(Sys().fs), scoped_(MakePlatform(this)) {}

  bool fail_writes = false;  // writes to created or replacing files fail
  bool fail_commit = false;  // a replacement's commit fails
  bool fail_link = false;    // Link fails
  std::string error = "No space left on device";
  int links = 0;   // Link calls
  int copies = 0;  // Copy calls

  Status OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) override {
    return real_->OpenLines(path, reader);
  }
  Status ReadAll(const std::string& path, std::string* data) override { return real_->ReadAll(path, data); }
  Status Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) override {
    std::unique_ptr<OutputFile> real;
    Status status = real_->Create(path, mode, &real);
    if (status.ok) *out = std::make_unique<Output>(this, std::move(real));
    return status;
  }
  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override {
    std::unique_ptr<Replacement> real;
    Status status = real_->BeginReplace(path, &real);
    if (status.ok) *out = std::make_unique<Replacing>(this, std::move(real));
    return status;
  }
  bool Exists(const std::string& path) override { return real_->Exists(path); }
  bool IsDirectory(const std::string& path) override { return real_->IsDirectory(path); }
  bool IsOnlyNameOf(const std::string& name, const std::string& path) override {
    return real_->IsOnlyNameOf(name, path);
  }
  Status ListDirectory(const std::string& dir, std::vector<std::string>* names) override {
    return real_->ListDirectory(dir, names);
  }
  Status Remove(const std::string& path) override { return real_->Remove(path); }
  Status Rename(const std::string& from, const std::string& to) override { return real_->Rename(from, to); }
  Status Link(const std::string& from, const std::string& to) override {
    ++links;
    if (fail_link) return Status::Error("Operation not permitted");
    return real_->Link(from, to);
  }
  Status Copy(const std::string& from, const std::string& to) override {
    ++copies;
    return real_->Copy(from, to);
  }
  Status CreateTempFile(const std::string& dir, std::string* name) override {
    return real_->CreateTempFile(dir, name);
  }
  Status LockForRewrite(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    return real_->LockForRewrite(path, lock);
  }

 private:
  // Passes writes on until they are to fail; the first failure sticks.
  class Output : public OutputFile {
   public:
    Output(FaultyFileSystem* fs, std::unique_ptr<OutputFile> real) : fs_(fs), real_(std::move(real)) {}
    Status Write(std::string_view data) override {
      if (!failed_.ok) return failed_;
      if (fs_->fail_writes) {
        failed_ = Status::Error(fs_->error);
        return failed_;
      }
      return real_->Write(data);
    }
    Status Flush() override { return failed_.ok ? real_->Flush() : failed_; }
    Status Close() override {
      Status status = real_->Close();
      return failed_.ok ? status : failed_;
    }
    const Status& failed() const { return failed_; }

   private:
    FaultyFileSystem* fs_;
    std::unique_ptr<OutputFile> real_;
    Status failed_;
  };

  class Replacing : public Replacement {
   public:
    Replacing(FaultyFileSystem* fs, std::unique_ptr<Replacement> real)
        : fs_(fs), real_(std::move(real)) {}
    OutputFile& out() override { return *wrapped(); }
    Status Commit() override {
      // A replacement whose writes failed must not be committed: the real
      // one never saw the data.
      if (!wrapped()->failed().ok) return wrapped()->failed();
      if (fs_->fail_commit) return Status::Error(fs_->error);
      return real_->Commit();
    }

   private:
    // Writes go to the real replacement's file through an Output that does
    // not own it.
    class Borrowed : public OutputFile {
     public:
      explicit Borrowed(OutputFile* real) : real_(real) {}
      Status Write(std::string_view data) override { return real_->Write(data); }
      Status Flush() override { return real_->Flush(); }
      Status Close() override { return real_->Close(); }

     private:
      OutputFile* real_;
    };
    Output* wrapped() {
      if (!wrapper_) wrapper_ = std::make_unique<Output>(fs_, std::make_unique<Borrowed>(&real_->out()));
      return wrapper_.get();
    }
    FaultyFileSystem* fs_;
    std::unique_ptr<Replacement> real_;
    std::unique_ptr<Output> wrapper_;
  };

  static Platform MakePlatform(FileSystem* fs) {
    Platform platform;
    platform.fs = fs;
    return platform;
  }

  FileSystem* real_;
  ScopedPlatform scoped_;
};

}  // namespace prask
