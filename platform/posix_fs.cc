// The file system on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/platform.h"
#include "platform/posix.h"
#include "platform/posix_sync.h"
#include "platform/posix_writer.h"
#include "platform/temp_names.h"
#include "platform/text_lines.h"

namespace prask {
namespace {

constexpr size_t kOutputBufferSize = 1 << 16;

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
  }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

Status WriteAllFd(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno(errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return Status::Ok();
}

class FdOutputFile : public OutputFile {
 public:
  explicit FdOutputFile(int fd) : fd_(fd) { buffer_.reserve(kOutputBufferSize); }
  ~FdOutputFile() override { Close(); }

  // The file will be flushed to disk when complete (Sync): it is flushed
  // in the background while it grows, so that the disk works while the
  // rest is made and the last flush waits only for the last part; and a
  // large one is written by a thread of its own, so that the system's work
  // of taking the bytes is done while the rest is made.
  void WillSync() { background_ = std::make_unique<BackgroundSync>(fd_); }

  // Writes what is buffered and flushes the whole file to disk.
  Status Sync() {
    Status status = Flush();
    if (background_) {
      Status flushed = background_->Finish();
      if (status.ok) status = flushed;
    }
    if (status.ok && ::fsync(fd_) != 0) status = Status::FromErrno(errno);
    return status;
  }

  Status Write(std::string_view data) override {
    if (!status_.ok) return status_;
    if (fd_ < 0) return Status::FromErrno(EBADF);
    handed_ += data.size();
    if (writer_ == nullptr && background_ && handed_ >= kWriterFrom && Drain().ok) {
      writer_ = std::make_unique<BackgroundWriter>(fd_, background_.get(), written_);
    }
    if (writer_) {
      status_ = writer_->Write(data);
      return status_;
    }
    if (buffer_.size() + data.size() > kOutputBufferSize) {
      if (!Drain().ok) return status_;
      if (data.size() >= kOutputBufferSize) {
        status_ = WriteAllFd(fd_, data.data(), data.size());
        Written(data.size());
        return status_;
      }
    }
    buffer_.append(data);
    return Status::Ok();
  }

  // Once a thread writes the file, a block is handed to it as it stands.
  Status WriteBlock(ByteBlock* block) override {
    if (writer_ == nullptr || !status_.ok) return OutputFile::WriteBlock(block);
    handed_ += block->size;
    status_ = writer_->Hand(block);
    return status_;
  }

  Status Flush() override {
    if (!status_.ok) return status_;
    if (writer_) return status_ = writer_->Drain();
    return Drain();
  }

  Status Close() override {
    if (fd_ < 0) return status_;
    Flush();
    // Their threads use the descriptor; the writer's tells the other.
    writer_.reset();
    background_.reset();
    if (::close(fd_) != 0 && status_.ok) status_ = Status::FromErrno(errno);
    fd_ = -1;
    return status_;
  }

  int fd() const { return fd_; }

 private:
  Status Drain() {
    if (!buffer_.empty()) {
      status_ = WriteAllFd(fd_, buffer_.data(), buffer_.size());
      Written(buffer_.size());
      buffer_.clear();
    }
    return status_;
  }

  void Written(size_t size) {
    written_ += size;
    if (background_ && status_.ok) background_->Written(written_);
  }

  // A file that will be flushed writes on a thread of its own once it
  // has been handed this much.
  static constexpr size_t kWriterFrom = size_t{1} << 20;

  int fd_;
  std::string buffer_;
  Status status_;
  std::unique_ptr<BackgroundSync> background_;
  std::unique_ptr<BackgroundWriter> writer_;
  size_t written_ = 0;  // bytes written to the file, until writer_ writes them
  size_t handed_ = 0;   // bytes handed to Write
};

// Follows symbolic links from `path` to the file they finally name, so a
// replacement edits that file and the links stay.
std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(current.c_str(), target.data(), target.size() - 1);
    if (n < 0) return current;
    std::string next(target.data(), static_cast<size_t>(n));
    if (!next.empty() && next[0] != '/') {
      size_t slash = current.rfind('/');
      if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
    }
    current = next;
  }
  return current;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

// The temporary file of a replacement of `target` is `.NAME.prask-` and
// digits beside it (platform/temp_names.h).
std::string ReplacementPrefix(const std::string& target) {
  std::string dir = DirectoryOf(target);
  return dir + "." + target.substr(dir.size()) + kReplacementInfix;
}

class FdByteReader : public ByteReader {
 public:
  explicit FdByteReader(int fd) : fd_(fd) {}
  ~FdByteReader() override { ::close(fd_); }
  Status Read(char* buffer, size_t size, size_t* count) override {
    for (;;) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) {
        *count = static_cast<size_t>(n);
        return Status::Ok();
      }
      if (errno != EINTR) return Status::FromErrno(errno);
    }
  }

 private:
  int fd_;
};

// Opens a new file exclusively under `prefix` followed by new digits.
Status CreateExclusive(const std::string& prefix, unsigned mode, std::string* name, int* fd_out) {
  return CreateUnderNewName([&](const std::string& digits, bool* taken) {
    *name = prefix + digits;
    int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      *taken = errno == EEXIST;
      return Status::FromErrno(errno);
    }
    *fd_out = fd;
    return Status::Ok();
  });
}

// Gives the new file `fd` what the file `target` it replaces has: its
// permission bits, and its owner and group as far as this process may give
// them (a file that root rewrites for a user must stay the user's). A new
// target gets the mode a new file gets. Everything a replacement keeps of
// the file it replaces is given here.
Status KeepOwnerAndMode(int fd, const std::string& target) {
  struct stat st;
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    // Before the mode, as a change of owner clears set-id bits.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      int ignored = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
      (void)ignored;
    }
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return Status::FromErrno(errno);
  return Status::Ok();
}

class PosixReplacement : public Replacement {
 public:
  PosixReplacement(std::string target, std::string temp, int fd)
      : target_(std::move(target)), temp_(std::move(temp)), out_(fd) {
    out_.WillSync();
  }
  ~PosixReplacement() override {
    if (!committed_) {
      out_.Close();
      ::unlink(temp_.c_str());
    }
  }

  OutputFile& out() override { return out_; }

  Status Commit() override {
    Status status = out_.Sync();
    if (status.ok) status = KeepOwnerAndMode(out_.fd(), target_);
    Status closed = out_.Close();
    if (status.ok) status = closed;
    if (status.ok && ::rename(temp_.c_str(), target_.c_str()) != 0) status = Status::FromErrno(errno);
    if (!status.ok) return status;
    committed_ = true;
    // Make the rename itself durable.
    std::string dir = DirectoryOf(target_);
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
    return Status::Ok();
  }

 private:
  std::string target_;
  std::string temp_;
  FdOutputFile out_;
  bool committed_ = false;
};

// Waits for the exclusive advisory lock of `fd`; on failure closes `fd`.
Status LockExclusive(int fd) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      int err = errno;
      ::close(fd);
      return Status::FromErrno(err);
    }
  }
  return Status::Ok();
}

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { ::close(fd_); }

 private:
  int fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  Status OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::FromErrno(errno);
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Status::FromErrno(EISDIR);
    }
    auto owner = std::make_shared<FdCloser>(fd);
    *reader = MakeLineReader([owner, fd](char* buffer, size_t size, Status* error) -> long {
      for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        *error = Status::FromErrno(errno);
        return -1;
      }
    });
    return Status::Ok();
  }

  Status ReadAll(const std::string& path, std::string* data) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::FromErrno(errno);
    FdCloser closer(fd);
    // Read straight into the string, sized from the file (one byte more, so
    // that the end shows at once); it grows if the file does.
    struct stat st;
    size_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 1 << 15;
    data->resize(size);
    size_t filled = 0;
    for (;;) {
      if (filled == data->size()) data->resize(data->size() * 2);
      ssize_t n = ::read(fd, &(*data)[filled], data->size() - filled);
      if (n < 0) {
        if (errno == EINTR) continue;
        data->clear();
        return Status::FromErrno(errno);
      }
      if (n == 0) break;
      filled += static_cast<size_t>(n);
    }
    data->resize(filled);
    return Status::Ok();
  }

  Status OpenBytes(const std::string& path, std::unique_ptr<ByteReader>* reader) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Status::FromErrno(errno);
    *reader = std::make_unique<FdByteReader>(fd);
    return Status::Ok();
  }

  Status Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) override {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return Status::FromErrno(errno);
    *out = std::make_unique<FdOutputFile>(fd);
    return Status::Ok();
  }

  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override {
    std::string target = ResolveLinks(path);
    std::string temp;
    int fd = -1;
    Status status = CreateExclusive(ReplacementPrefix(target), 0600, &temp, &fd);
    if (!status.ok) return status;
    *out = std::make_unique<PosixReplacement>(target, temp, fd);
    return Status::Ok();
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
  }

  bool IsDirectory(const std::string& path) override {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool NameTaken(const std::string& path) override {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
  }

  bool IsOnlyNameOf(const std::string& name, const std::string& path) override {
    struct stat file, entry;
    if (::stat(path.c_str(), &file) != 0 || ::lstat(name.c_str(), &entry) != 0) return false;
    return entry.st_dev == file.st_dev && entry.st_ino == file.st_ino && entry.st_nlink == 1;
  }

  bool SameFile(const std::string& a, const std::string& b) override {
    struct stat first, second;
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }

  Status ListDirectory(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return Status::FromErrno(errno);
    while (struct dirent* entry = ::readdir(d)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names->push_back(name);
    }
    ::closedir(d);
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return Status::FromErrno(errno);
    return Status::Ok();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return Status::FromErrno(errno);
    return Status::Ok();
  }

  Status Link(const std::string& from, const std::string& to) override {
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return Status::FromErrno(errno);
    }
    return Status::Ok();
  }

  Status Copy(const std::string& from, const std::string& to) override {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Status::FromErrno(errno);
    FdCloser in_closer(in);
    struct stat st;
    if (::fstat(in, &st) != 0) return Status::FromErrno(errno);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) return Status::FromErrno(errno);
    FdCloser out_closer(out);
    char buffer[1 << 16];
    Status status;
    for (;;) {
      ssize_t n = ::read(in, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        status = Status::FromErrno(errno);
        break;
      }
      if (n == 0) break;
      status = WriteAllFd(out, buffer, static_cast<size_t>(n));
      if (!status.ok) break;
    }
    if (status.ok && ::fsync(out) != 0) status = Status::FromErrno(errno);
    if (status.ok && ::close(out_closer.release()) != 0) status = Status::FromErrno(errno);
    if (!status.ok) ::unlink(to.c_str());
    return status;
  }

  Status CreateTempFile(const std::string& dir, std::string* name) override {
    std::string prefix = dir;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::string full;
    int fd = -1;
    Status status = CreateExclusive(prefix + kTempFilePrefix, 0600, &full, &fd);
    *name = full.substr(prefix.size());
    if (status.ok) ::close(fd);
    return status;
  }

  Status LockForRewrite(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    // The directory is locked rather than the file: the file itself is
    // replaced by a rename, and a waiter on the old file would read stale
    // content; the directory stays, and no lock file is left behind.
    std::string dir = DirectoryOf(ResolveLinks(path));
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::FromErrno(errno);
    Status locked = LockExclusive(fd);
    if (!locked.ok) return locked;
    *lock = std::make_unique<PosixFileLock>(fd);
    return Status::Ok();
  }

  void RemoveLeftovers(const std::string& path) override {
    const std::string target = ResolveLinks(path);
    const std::string dir = DirectoryOf(target);
    const std::string prefix = ReplacementPrefix(target).substr(dir.size());
    std::vector<std::string> names;
    if (!ListDirectory(dir, &names).ok) return;
    for (const std::string& name : names) {
      if (IsPrefixAndDigits(name, prefix)) ::unlink((dir + name).c_str());
    }
  }

  Status LockForEdit(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    // A replacement renames a new file over the name. A run that waited on
    // the file it opened before would then hold the lock of a file nobody
    // edits any more, beside a run that locks the new one; so once granted,
    // the lock must be on the file that stands under the name now, or the
    // new one is locked instead.
    for (;;) {
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return Status::FromErrno(errno);
      Status granted = LockExclusive(fd);
      if (!granted.ok) return granted;
      struct stat locked, named;
      if (::fstat(fd, &locked) == 0 && ::stat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
          locked.st_ino == named.st_ino) {
        *lock = std::make_unique<PosixFileLock>(fd);
        return Status::Ok();
      }
      ::close(fd);
    }
  }
};

}  // namespace

FileSystem* PosixFileSystemInstance() {
  static PosixFileSystem fs;
  return &fs;
}

}  // namespace prask
