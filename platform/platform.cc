#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include "platform/win32.h"
#else
#include "platform/posix.h"
#endif

namespace prask {

// The failure kind stays kSystem, whichever branch supplies the text.
Status Status::FromErrno(int err) {
#ifdef _WIN32
  // The one error number the engine reports itself (a file that is not
  // there) in the words of the system's other messages.
  if (err == ENOENT) return Win32Error(ERROR_FILE_NOT_FOUND);
#endif
  return Error(std::strerror(err));
}

// The line end comes from the file itself, so one that overrides LineEnd keeps its own style. When
// the text fails, no line end is tried; when only the second write fails, the text has already
// been handed over.
Status WriteLine(OutputFile& out, std::string_view text) {
  Status status = out.Write(text);
  if (!status.ok) return status;
  return out.Write(out.LineEnd());
}

namespace {

// The bytes of a whole file, held in memory.
class StringByteReader : public ByteReader {
 public:
  explicit StringByteReader(std::string data) : data_(std::move(data)) {}
  // pos_ never passes the size of data_, so the unsigned subtraction cannot wrap. Ten bytes read
  // with a size of 4 give counts of 4, 4, 2 and then 0, which marks the end.
  Status Read(char* buffer, size_t size, size_t* count) override {
    *count = std::min(size, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, *count);
    pos_ += *count;
    return Status::Ok();
  }

 private:
  std::string data_;
  size_t pos_ = 0;
};

}  // namespace

// The reader owns the bytes, so later changes to the file do not reach it. On failure *reader is
// left as it was.
Status FileSystem::OpenBytes(const std::string& path, std::unique_ptr<ByteReader>* reader) {
  std::string data;
  Status read = ReadAll(path, &data);
  if (!read.ok) return read;
  *reader = std::make_unique<StringByteReader>(std::move(data));
  return Status::Ok();
}

// Device, inode, size and time stay 0, so SameAs on two such results only tells an existing name
// from a missing one. Whatever exists and is no folder counts as regular.
Status FileSystem::Identify(const std::string& path, FileIdentity* identity) {
  *identity = FileIdentity();
  identity->exists = Exists(path);
  identity->directory = identity->exists && IsDirectory(path);
  identity->regular = identity->exists && !identity->directory;
  return Status::Ok();
}

Platform& NativePlatform() {
  static Platform platform = [] {
    Platform p;
#ifdef _WIN32
    p.fs = Win32FileSystemInstance();
    p.env = Win32EnvironmentInstance();
    p.console = Win32ConsoleInstance();
    p.clock = Win32ClockInstance();
    p.groups = Win32GroupDirectoryInstance();
#else
    p.fs = PosixFileSystemInstance();
    p.env = PosixEnvironmentInstance();
    p.console = PosixConsoleInstance();
    p.clock = PosixClockInstance();
    p.groups = PosixGroupDirectoryInstance();
#endif
    return p;
  }();
  return platform;
}

namespace {
Platform& Current() {
  // A copy, not a reference: installing another platform must leave what NativePlatform() returns
  // unchanged.
  static Platform current = NativePlatform();
  return current;
}
}  // namespace

Platform& Sys() { return Current(); }

namespace {

// The parts of a ScopedPlatform that its user left out. A test that
// reaches one has touched the system without meaning to: it stops at once
// and says which part it used.
[[noreturn]] void NotInstalled(const char* part) {
  // Written straight to stderr, since the console may itself be the part left out.
  std::fprintf(stderr, "the %s of the platform is used, but the ScopedPlatform in place did not install one\n", part);
  std::abort();
}

// OpenBytes and NameTaken need no override: their defaults call ReadAll and Exists, which abort
// here.
class MissingFileSystem : public FileSystem {
 public:
  Status OpenLines(const std::string&, std::unique_ptr<LineReader>*) override { NotInstalled(kPart); }
  Status ReadAll(const std::string&, std::string*) override { NotInstalled(kPart); }
  Status Create(const std::string&, unsigned, std::unique_ptr<OutputFile>*) override { NotInstalled(kPart); }
  Status BeginReplace(const std::string&, std::unique_ptr<Replacement>*) override { NotInstalled(kPart); }
  bool Exists(const std::string&) override { NotInstalled(kPart); }
  bool IsDirectory(const std::string&) override { NotInstalled(kPart); }
  bool IsOnlyNameOf(const std::string&, const std::string&) override { NotInstalled(kPart); }
  bool SameFile(const std::string&, const std::string&) override { NotInstalled(kPart); }
  Status ListDirectory(const std::string&, std::vector<std::string>*) override { NotInstalled(kPart); }
  Status Remove(const std::string&) override { NotInstalled(kPart); }
  Status Rename(const std::string&, const std::string&) override { NotInstalled(kPart); }
  Status Link(const std::string&, const std::string&) override { NotInstalled(kPart); }
  Status Copy(const std::string&, const std::string&) override { NotInstalled(kPart); }
  Status CreateTempFile(const std::string&, std::string*) override { NotInstalled(kPart); }
  Status Identify(const std::string&, FileIdentity*) override { NotInstalled(kPart); }
  Status LockForRewrite(const std::string&, const LockWaitNotice&, std::unique_ptr<FileLock>*) override {
    NotInstalled(kPart);
  }
  Status LockForEdit(const std::string&, const LockWaitNotice&, std::unique_ptr<FileLock>*) override {
    NotInstalled(kPart);
  }
  std::unique_ptr<RemovalMark> RemoveIfInterrupted(const std::string&) override { NotInstalled(kPart); }

 private:
  static constexpr const char* kPart = "file system";
};

class MissingEnvironment : public Environment {
 public:
  std::optional<std::string> Get(std::string_view) override { NotInstalled("environment"); }
  bool Set(std::string_view, std::string_view) override { NotInstalled("environment"); }
};

class MissingConsole : public Console {
 public:
  void Out(std::string_view) override { NotInstalled("console"); }
  void FlushOut() override { NotInstalled("console"); }
  void Err(std::string_view) override { NotInstalled("console"); }
  int ReadChar() override { NotInstalled("console"); }
};

class MissingClock : public Clock {
 public:
  std::string LocalTimeText() override { NotInstalled("clock"); }
};

class MissingGroupDirectory : public GroupDirectory {
 public:
  bool LoginUser(std::string*, Id*) override { NotInstalled(kPart); }
  std::vector<Group> GroupsNamed(const std::string&) override { NotInstalled(kPart); }
  std::optional<Group> GroupSpelled(const std::string&) override { NotInstalled(kPart); }
  bool UserName(Id, std::string*) override { NotInstalled(kPart); }

 private:
  static constexpr const char* kPart = "group directory";
};

}  // namespace

// previous_ is copied before the body changes the slot. Nested scopes must end in reverse order of
// their creation, or an outer platform's pointers come back after it has gone.
ScopedPlatform::ScopedPlatform(const Platform& platform) : previous_(Current()) {
  // Static, because the slot and the previous_ of a nested scope hold plain pointers to these
  // objects beyond this constructor.
  static MissingFileSystem missing_fs;
  static MissingEnvironment missing_env;
  static MissingConsole missing_console;
  static MissingClock missing_clock;
  static MissingGroupDirectory missing_groups;
  Platform installed = platform;
  if (installed.fs == nullptr) installed.fs = &missing_fs;
  if (installed.env == nullptr) installed.env = &missing_env;
  if (installed.console == nullptr) installed.console = &missing_console;
  if (installed.clock == nullptr) installed.clock = &missing_clock;
  if (installed.groups == nullptr) installed.groups = &missing_groups;
  Current() = installed;
}

ScopedPlatform::~ScopedPlatform() { Current() = previous_; }

}  // namespace prask
