// The file system on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/lock_wait.h"
#include "platform/platform.h"
#include "platform/posix.h"
#include "platform/posix_attributes.h"
#include "platform/posix_interrupts.h"
#include "platform/posix_paths.h"
#include "platform/posix_release.h"
#include "platform/posix_sync.h"
#include "platform/posix_writer.h"
#include "platform/temp_names.h"
#include "platform/text_lines.h"

namespace prask {
namespace {

constexpr size_t kOutputBufferSize = 1 << 16;

// Removing a file from this size on leaves the freeing of its blocks to a
// process of its own (ReleaseAside); below it a fork costs more than it
// saves.
constexpr off_t kReleaseAsideFrom = off_t{8} << 20;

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

// Opens a new file exclusively in the folder `dir` under `prefix` followed
// by new digits.
Status CreateExclusive(int dir, const std::string& prefix, unsigned mode, std::string* name, int* fd_out) {
  return CreateUnderNewName([&](const std::string& digits, bool* taken) {
    *name = prefix + digits;
    int fd = ::openat(dir, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      *taken = errno == EEXIST;
      return Status::FromErrno(errno);
    }
    *fd_out = fd;
    return Status::Ok();
  });
}

// Opens what `path` leads to (links followed by the rule for links in
// shared folders) with `flags`; stores the descriptor in *fd.
Status OpenName(const std::string& path, int flags, unsigned mode, int* fd) {
  ReachedName reached;
  Status status = ReachName(path, LastPart::kFollow, &reached);
  if (!status.ok) return status;
  *fd = reached.Open(flags, mode);
  if (*fd < 0) return Status::FromErrno(errno);
  return Status::Ok();
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.exists = true;
  identity.regular = S_ISREG(st.st_mode);
  identity.directory = S_ISDIR(st.st_mode);
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<uint64_t>(st.st_size);
  identity.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return identity;
}

// What stands under the last part of `reached` now; *st is its stat.
Status IdentityNow(const ReachedName& reached, FileIdentity* identity, struct stat* st) {
  *identity = FileIdentity();
  const int result = reached.object() >= 0 ? ::fstat(reached.object(), st)
                                           : ::fstatat(reached.dir(), reached.leaf().c_str(), st, AT_SYMLINK_NOFOLLOW);
  if (result != 0) return errno == ENOENT ? Status::Ok() : Status::FromErrno(errno);
  *identity = IdentityOf(*st);
  return Status::Ok();
}

constexpr char kChangedText[] = "Changed since it was read";

class PosixReplacement : public Replacement {
 public:
  PosixReplacement(ReachedName target, std::string temp, int fd)
      : target_(std::move(target)), temp_(std::move(temp)), out_(fd) {
    mark_ = MarkForInterruption(target_.dir(), temp_);
    out_.WillSync();
  }
  ~PosixReplacement() override {
    if (!committed_) {
      out_.Close();
      ::unlinkat(target_.dir(), temp_.c_str(), 0);
    }
  }

  OutputFile& out() override { return out_; }
  NotKept not_kept() const override { return not_kept_; }
  std::string folder() const override { return target_.folder(); }

  Status Commit(const FileIdentity& expected) override {
    Status status = out_.Sync();
    if (status.ok) status = TakeOverFromOld(expected);
    Status closed = out_.Close();
    if (status.ok) status = closed;
    if (!status.ok) return status;
    // Looked at once more just before the rename: another program may have
    // written the file while this one flushed its own.
    FileIdentity now;
    struct stat st;
    status = IdentityNow(target_, &now, &st);
    if (!status.ok) return status;
    if (!now.SameAs(expected)) return Status::Failed(Failure::kChanged, kChangedText);
    if (::renameat(target_.dir(), temp_.c_str(), target_.dir(), target_.leaf().c_str()) != 0) {
      return Status::FromErrno(errno);
    }
    committed_ = true;
    mark_.reset();
    // Make the rename itself durable. A folder this user may not read
    // cannot be flushed, nor one on a file system that flushes no folders;
    // any other failure may have lost the rename.
    const int dfd = target_.OpenFolder();
    if (dfd < 0) return errno == EACCES ? Status::Ok() : Status::Failed(Failure::kFlushFailed, std::strerror(errno));
    const int synced = ::fsync(dfd);
    const int err = errno;
    ::close(dfd);
    if (synced != 0 && err != EINVAL) return Status::Failed(Failure::kFlushFailed, std::strerror(err));
    return Status::Ok();
  }

 private:
  // Gives the new file what the file it replaces has (all a replacement
  // keeps of it is given there), once that file is known to be the one
  // that was read. A new target gets the mode a new file gets.
  Status TakeOverFromOld(const FileIdentity& expected) {
    FileIdentity now;
    struct stat old;
    Status status = IdentityNow(target_, &now, &old);
    if (!status.ok) return status;
    if (!now.SameAs(expected)) return Status::Failed(Failure::kChanged, kChangedText);
    if (!now.exists) {
      mode_t mask = ::umask(0);
      ::umask(mask);
      if (::fchmod(out_.fd(), 0666 & ~mask) != 0) return Status::FromErrno(errno);
      return Status::Ok();
    }
    const int old_fd = target_.Open(O_RDONLY | O_NONBLOCK);
    status = KeepWhatTheOldFileHas(old_fd, old, out_.fd(), &not_kept_);
    if (old_fd >= 0) ::close(old_fd);
    return status;
  }

  ReachedName target_;
  std::string temp_;
  FdOutputFile out_;
  std::unique_ptr<RemovalMark> mark_;
  NotKept not_kept_;
  bool committed_ = false;
};

// The rewrite and edit locks are byte-range locks on one lock file per
// folder, ".prask.lock", as on Windows. A lock that a process could take on
// the folder itself, or on the file, would be one that anybody who may
// read them could hold; this one needs the lock file open for writing (a
// write lock), and the file is made so that only those who may write in
// the folder may open it at all (a read lock would stop a writer as well).
// Byte 0 guards the rewrites in the folder; the edit of one file takes a
// byte of its own, chosen by its name. The last run that lets go of the
// file removes it, so that it is only there while prask runs (or after a
// run was killed, until the next one). Locks of open file descriptions
// (not of processes) let one run hold a rewrite and an edit lock at once.
constexpr char kLockFileName[] = ".prask.lock";
constexpr off_t kRewriteLockByte = 0;

// The lock byte of the edit of the file named `leaf` in its folder.
off_t EditLockByte(const std::string& leaf) {
  uint32_t hash = 2166136261u;
  for (char c : leaf) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return static_cast<off_t>(1 + hash % 0x7FFFFFFFu);
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The lock file of the folder `dir`, open for writing; made when it is not
// there, with the folder's owner and group, and readable and writable by
// exactly those whom the folder's mode lets write in it. Returns -1, with
// the reason in *status, when it cannot be had.
int OpenLockFile(int dir, Status* status) {
  struct stat folder;
  if (::fstat(dir, &folder) != 0) {
    *status = Status::FromErrno(errno);
    return -1;
  }
  const mode_t writers = folder.st_mode & 0222;
  const mode_t mode = writers | static_cast<mode_t>(writers << 1);
  for (;;) {
    int fd = ::openat(dir, kLockFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Made by root for a user's folder, it is the folder owner's file.
      if (::fchown(fd, folder.st_uid, folder.st_gid) != 0) {
        const int kept_group = ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
        (void)kept_group;
      }
      // An access list from the folder's default one could let a reader in.
      ::fremovexattr(fd, "system.posix_acl_access");
      ::fchmod(fd, mode);
      return fd;
    }
    if (errno != EEXIST) break;
    // A lock file that a stopped run left, or that another run holds.
    fd = ::openat(dir, kLockFileName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
      ::close(fd);
      *status = Status::FromErrno(EINVAL);
      return -1;
    }
    if (errno != ENOENT) break;  // else removed in between: made anew
  }
  *status = Status::FromErrno(errno);
  return -1;
}

class FolderLock : public FileLock {
 public:
  FolderLock(int dir, int fd) : dir_(dir), fd_(fd) {}
  ~FolderLock() override {
    // The lock file goes once no other run holds any byte of it: a run
    // that still waits for one finds, once granted, that its file has no
    // name any more, and takes the lock of the new one.
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    struct stat locked, named;
    if (::fcntl(fd_, F_OFD_SETLK, &whole) == 0 && ::fstat(fd_, &locked) == 0 &&
        ::fstatat(dir_, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(locked, named)) {
      ::unlinkat(dir_, kLockFileName, 0);
    }
    ::close(fd_);
    ::close(dir_);
  }

 private:
  int dir_;
  int fd_;
};

// Waits for the lock byte `byte` of the lock file in the folder `dir`
// (named `folder` in a notice).
Status LockInFolder(int dir, const std::string& folder, off_t byte, const LockWaitNotice& notice,
                    std::unique_ptr<FileLock>* lock) {
  for (;;) {
    Status opened;
    const int fd = OpenLockFile(dir, &opened);
    if (fd < 0) return opened;
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
      Status waited;
      if (errno != EAGAIN && errno != EACCES) {
        waited = Status::FromErrno(errno);
      } else {
        std::function<void()> tell;
        if (notice) tell = [&] { notice(folder); };
        waited = WaitTellingOfDelay(
            [&] {
              while (::fcntl(fd, F_OFD_SETLKW, &range) != 0) {
                if (errno != EINTR) return Status::FromErrno(errno);
              }
              return Status::Ok();
            },
            tell);
      }
      if (!waited.ok) {
        ::close(fd);
        return waited;
      }
    }
    // Granted on the file that stands under the name, or on one that the
    // last run before removed while this one waited: then again.
    struct stat locked, named;
    if (::fstat(fd, &locked) == 0 && ::fstatat(dir, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameInode(locked, named)) {
      const int own_dir = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
      if (own_dir < 0) {
        const int err = errno;
        ::close(fd);
        return Status::FromErrno(err);
      }
      *lock = std::make_unique<FolderLock>(own_dir, fd);
      return Status::Ok();
    }
    ::close(fd);
  }
}

class PosixFileSystem : public FileSystem {
 public:
  Status OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) override {
    int fd = -1;
    Status opened = OpenName(path, O_RDONLY, 0, &fd);
    if (!opened.ok) return opened;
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
    int fd = -1;
    Status opened = OpenName(path, O_RDONLY, 0, &fd);
    if (!opened.ok) return opened;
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
    int fd = -1;
    Status opened = OpenName(path, O_RDONLY, 0, &fd);
    if (!opened.ok) return opened;
    *reader = std::make_unique<FdByteReader>(fd);
    return Status::Ok();
  }

  Status Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) override {
    int fd = -1;
    Status opened = OpenName(path, O_WRONLY | O_CREAT | O_TRUNC, mode, &fd);
    if (!opened.ok) return opened;
    *out = std::make_unique<FdOutputFile>(fd);
    return Status::Ok();
  }

  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override {
    ReachedName target;
    Status status = ReachName(path, LastPart::kFollow, &target);
    if (!status.ok) return status;
    if (target.leaf().empty() || target.leaf() == ".") return Status::FromErrno(EISDIR);
    std::string temp;
    int fd = -1;
    status = CreateExclusive(target.dir(), "." + target.leaf() + kReplacementInfix, 0600, &temp, &fd);
    if (!status.ok) return status;
    *out = std::make_unique<PosixReplacement>(std::move(target), temp, fd);
    return Status::Ok();
  }

  Status Identify(const std::string& path, FileIdentity* identity) override {
    *identity = FileIdentity();
    ReachedName reached;
    Status status = ReachName(path, LastPart::kFollow, &reached);
    if (!status.ok) return status;
    struct stat st;
    return IdentityNow(reached, identity, &st);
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
    ReachedName name;
    Status status = ReachName(path, LastPart::kAsIs, &name);
    if (!status.ok) return status;
    // The blocks of a large file's last name are freed outside the run.
    int held = -1;
    struct stat st;
    if (::fstatat(name.dir(), name.leaf().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_nlink == 1 && st.st_size >= kReleaseAsideFrom) {
      held = ::openat(name.dir(), name.leaf().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }
    if (::unlinkat(name.dir(), name.leaf().c_str(), 0) != 0) {
      const Status failed = Status::FromErrno(errno);
      if (held >= 0) ::close(held);
      return failed;
    }
    if (held >= 0) ReleaseAside(held);
    return Status::Ok();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    ReachedName source, target;
    Status status = ReachName(from, LastPart::kAsIs, &source);
    if (status.ok) status = ReachName(to, LastPart::kAsIs, &target);
    if (!status.ok) return status;
    if (::renameat(source.dir(), source.leaf().c_str(), target.dir(), target.leaf().c_str()) != 0) {
      return Status::FromErrno(errno);
    }
    return Status::Ok();
  }

  Status Link(const std::string& from, const std::string& to) override {
    ReachedName source, target;
    Status status = ReachName(from, LastPart::kFollow, &source);
    if (status.ok) status = ReachName(to, LastPart::kAsIs, &target);
    if (!status.ok) return status;
    if (source.leaf().empty()) return Status::FromErrno(EXDEV);
    if (::linkat(source.dir(), source.leaf().c_str(), target.dir(), target.leaf().c_str(), 0) != 0) {
      return Status::FromErrno(errno);
    }
    return Status::Ok();
  }

  Status Copy(const std::string& from, const std::string& to) override {
    int in = -1;
    Status opened = OpenName(from, O_RDONLY, 0, &in);
    if (!opened.ok) return opened;
    FdCloser in_closer(in);
    struct stat st;
    if (::fstat(in, &st) != 0) return Status::FromErrno(errno);
    ReachedName target;
    Status reached = ReachName(to, LastPart::kAsIs, &target);
    if (!reached.ok) return reached;
    int out = target.Open(O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777);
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
    if (!status.ok) ::unlinkat(target.dir(), target.leaf().c_str(), 0);
    return status;
  }

  Status CreateTempFile(const std::string& dir, std::string* name) override {
    int folder = -1;
    Status reached = ReachFolder(dir.empty() ? "." : dir, &folder);
    if (!reached.ok) {
      // The name that would have been tried.
      return CreateUnderNewName([&](const std::string& digits, bool*) {
        *name = kTempFilePrefix + digits;
        return reached;
      });
    }
    FdCloser folder_closer(folder);
    int fd = -1;
    Status status = CreateExclusive(folder, kTempFilePrefix, 0600, name, &fd);
    if (status.ok) ::close(fd);
    return status;
  }

  Status LockForRewrite(const std::string& path, const LockWaitNotice& notice,
                        std::unique_ptr<FileLock>* lock) override {
    // The folder is locked rather than the file: the file itself is
    // replaced by a rename, and a waiter on the old file would read stale
    // content.
    ReachedName target;
    Status status = ReachName(path, LastPart::kFollow, &target);
    if (!status.ok) return status;
    return LockInFolder(target.dir(), target.folder(), kRewriteLockByte, notice, lock);
  }

  void RemoveLeftovers(const std::string& path) override {
    ReachedName target;
    if (!ReachName(path, LastPart::kFollow, &target).ok || target.leaf().empty()) return;
    const std::string prefix = "." + target.leaf() + kReplacementInfix;
    const int listed = target.OpenFolder();
    if (listed < 0) return;
    DIR* d = ::fdopendir(listed);
    if (d == nullptr) {
      ::close(listed);
      return;
    }
    std::vector<std::string> leftovers;
    while (struct dirent* entry = ::readdir(d)) {
      if (IsPrefixAndDigits(entry->d_name, prefix)) leftovers.push_back(entry->d_name);
    }
    ::closedir(d);
    for (const std::string& name : leftovers) ::unlinkat(target.dir(), name.c_str(), 0);
  }

  Status LockForEdit(const std::string& path, const LockWaitNotice& notice, std::unique_ptr<FileLock>* lock) override {
    // The name is locked, not the file under it: a replacement puts another
    // file there, and the next edit must wait for the same lock.
    ReachedName target;
    Status status = ReachName(path, LastPart::kFollow, &target);
    if (!status.ok) return status;
    if (target.leaf().empty()) return Status::FromErrno(EINVAL);
    struct stat st;
    if (::fstatat(target.dir(), target.leaf().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return Status::FromErrno(errno);
    }
    return LockInFolder(target.dir(), target.folder(), EditLockByte(target.leaf()), notice, lock);
  }

  std::unique_ptr<RemovalMark> RemoveIfInterrupted(const std::string& path) override {
    ReachedName name;
    if (!ReachName(path, LastPart::kAsIs, &name).ok) return nullptr;
    return MarkForInterruption(name.dir(), name.leaf());
  }
};

}  // namespace

FileSystem* PosixFileSystemInstance() {
  static PosixFileSystem fs;
  return &fs;
}

}  // namespace prask
