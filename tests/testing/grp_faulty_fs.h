// A file system for the group converter tests that passes every call to the
// one in use, except the failures a test switches on. Install it after a
// TestPlatform; it goes with its scope.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/forwarding_fs.h"
#include "platform/platform.h"

namespace prask {

class FaultyFileSystem : public ForwardingFileSystem {
 public:
  FaultyFileSystem() : ForwardingFileSystem(Sys().fs), scoped_(MakePlatform(this)) {}

  bool fail_writes = false;  // writes to created or replacing files fail
  bool fail_commit = false;  // a replacement's commit fails
  bool fail_link = false;    // Link fails
  std::string error = "No space left on device";
  int links = 0;   // Link calls
  int copies = 0;  // Copy calls

  Status Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) override {
    std::unique_ptr<OutputFile> real;
    Status status = target()->Create(path, mode, &real);
    if (status.ok) *out = std::make_unique<Output>(this, std::move(real));
    return status;
  }
  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override {
    std::unique_ptr<Replacement> real;
    Status status = target()->BeginReplace(path, &real);
    if (status.ok) *out = std::make_unique<Replacing>(this, std::move(real));
    return status;
  }
  Status Link(const std::string& from, const std::string& to) override {
    ++links;
    if (fail_link) return Status::Error("Operation not permitted");
    return target()->Link(from, to);
  }
  Status Copy(const std::string& from, const std::string& to) override {
    ++copies;
    return target()->Copy(from, to);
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
    Replacing(FaultyFileSystem* fs, std::unique_ptr<Replacement> real) : fs_(fs), real_(std::move(real)) {}
    OutputFile& out() override { return *wrapped(); }
    Status Commit(const FileIdentity& expected) override {
      // A replacement whose writes failed must not be committed: the real
      // one never saw the data.
      if (!wrapped()->failed().ok) return wrapped()->failed();
      if (fs_->fail_commit) return Status::Error(fs_->error);
      return real_->Commit(expected);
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

  // The platform in use with this file system in it.
  static Platform MakePlatform(FileSystem* fs) {
    Platform platform = Sys();
    platform.fs = fs;
    return platform;
  }

  ScopedPlatform scoped_;
};

}  // namespace prask
