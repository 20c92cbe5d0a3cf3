// The file system on Windows.
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include <atomic>
#include <functional>
#include <mutex>

#include <aclapi.h>

#include "platform/lock_wait.h"
#include "platform/temp_names.h"
#include "platform/text_lines.h"
#include "platform/win32.h"

namespace prask {
namespace {

constexpr size_t kOutputBufferSize = 1 << 16;
// The rename of an open file with POSIX semantics (Windows 10 1607 on),
// which the compiler's headers hide behind an odd version test.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The rewrite and edit locks are byte-range locks (LockFileEx) on one lock
// file per folder, ".prask.lock", hidden, which exists only while a run
// holds it open: the last handle to close deletes it. The INI or group file
// itself cannot carry the lock, as Windows refuses to replace a file that
// is open, and a folder takes no byte-range lock. Byte 0 guards the
// rewrites in the folder; the edit of one file takes a byte of its own,
// chosen by its name, so that one run can hold both and edits of other
// files need not wait (two names that share a byte only take turns). The
// lock file is opened for writing only, and shared with none who would
// read it: a user who may only read the folder cannot open it at all, so
// cannot lock it.
constexpr wchar_t kLockFileName[] = L".prask.lock";
constexpr DWORD kRewriteLockByte = 0;

// A replacement of a file that another program has open briefly (a virus
// scanner, an indexer) is tried again for about a second.
constexpr int kMoveAttempts = 20;
constexpr DWORD kMovePauseMs = 50;

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  bool Close() {
    if (!valid()) return true;
    BOOL closed = ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return closed != 0;
  }

 private:
  HANDLE h_;
};

HANDLE OpenForReading(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
}

Status WriteAllHandle(HANDLE h, const char* data, size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(h, data, chunk, &written, nullptr)) return LastError();
    data += written;
    size -= written;
  }
  return Status::Ok();
}

class HandleOutputFile : public OutputFile {
 public:
  explicit HandleOutputFile(HANDLE h) : h_(h) { buffer_.reserve(kOutputBufferSize); }
  ~HandleOutputFile() override { Close(); }

  Status Write(std::string_view data) override {
    if (!status_.ok) return status_;
    if (!h_.valid()) return Win32Error(ERROR_INVALID_HANDLE);
    if (buffer_.size() + data.size() > kOutputBufferSize) {
      if (!Drain().ok) return status_;
      if (data.size() >= kOutputBufferSize) {
        status_ = WriteAllHandle(h_.get(), data.data(), data.size());
        return status_;
      }
    }
    buffer_.append(data);
    return Status::Ok();
  }

  Status Flush() override {
    if (!status_.ok) return status_;
    return Drain();
  }

  // Writes what is buffered and flushes the file to disk.
  Status Sync() {
    Status status = Flush();
    if (status.ok && !::FlushFileBuffers(h_.get())) status_ = status = LastError();
    return status;
  }

  Status Close() override {
    if (!h_.valid()) return status_;
    Flush();
    if (!h_.Close() && status_.ok) status_ = LastError();
    return status_;
  }

  HANDLE handle() const { return h_.get(); }

 private:
  Status Drain() {
    if (!buffer_.empty()) {
      status_ = WriteAllHandle(h_.get(), buffer_.data(), buffer_.size());
      buffer_.clear();
    }
    return status_;
  }

  Handle h_;
  std::string buffer_;
  Status status_;
};

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The folder part of `path`, with its separator ("" for a bare name; "C:"
// for a name relative to a drive's current folder).
std::wstring DirectoryOf(const std::wstring& path) {
  size_t end = path.size();
  while (end > 0 && !IsSeparator(path[end - 1]) && !(end == 2 && path[1] == L':')) --end;
  return path.substr(0, end);
}

// The name a replacement writes: the file that a symbolic link (or another
// reparse point) finally names, so the link stays; else `path` as given.
std::wstring ResolveLinks(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  Handle h(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) return path;
  std::wstring final_name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(h.get(), &final_name[0], static_cast<DWORD>(final_name.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return path;
    if (n < final_name.size()) {
      final_name.resize(n);
      return final_name;
    }
    final_name.resize(n + 1);
  }
}

// The file a handle is open on: the same file has the same key under any
// of its names.
struct FileKey {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  DWORD links = 0;
  bool SameFile(const FileKey& other) const {
    return volume == other.volume && index_high == other.index_high && index_low == other.index_low;
  }
};

bool KeyOf(HANDLE h, FileKey* key) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return false;
  key->volume = info.dwVolumeSerialNumber;
  key->index_high = info.nFileIndexHigh;
  key->index_low = info.nFileIndexLow;
  key->links = info.nNumberOfLinks;
  return true;
}

bool KeyOfName(const std::wstring& path, DWORD flags, FileKey* key) {
  Handle h(
      ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
  return h.valid() && KeyOf(h.get(), key);
}

// The letters of an ASCII text as a wide string.
std::wstring WideAscii(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The temporary file of a replacement of `target` is `.NAME.prask-` and
// digits beside it (platform/temp_names.h).
std::wstring ReplacementPrefix(const std::wstring& target) {
  const std::wstring dir = DirectoryOf(target);
  return dir + L"." + target.substr(dir.size()) + WideAscii(kReplacementInfix);
}

class HandleByteReader : public ByteReader {
 public:
  explicit HandleByteReader(HANDLE h) : h_(h) {}
  Status Read(char* buffer, size_t size, size_t* count) override {
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!::ReadFile(h_.get(), buffer, chunk, &n, nullptr)) return LastError();
    *count = n;
    return Status::Ok();
  }

 private:
  Handle h_;
};

FileIdentity IdentityOf(HANDLE h) {
  FileIdentity identity;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return identity;
  identity.exists = true;
  identity.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  identity.regular = !identity.directory && ::GetFileType(h) == FILE_TYPE_DISK;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  identity.modified = static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                           info.ftLastWriteTime.dwLowDateTime);
  return identity;
}

// What stands under `path` now, as a file opened for nothing but a look.
Status IdentityOfName(const std::wstring& path, FileIdentity* identity) {
  *identity = FileIdentity();
  Handle h(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return Status::Ok();
    return Win32Error(err);
  }
  // A device (NUL, CON) or a pipe has no file information of its own.
  if (::GetFileType(h.get()) != FILE_TYPE_DISK) {
    identity->exists = true;
    return Status::Ok();
  }
  *identity = IdentityOf(h.get());
  return Status::Ok();
}

// Files to delete should the console ask the run to end (Ctrl+C, Ctrl+Break,
// the window closing): the handler runs on a thread of its own, so a name
// is taken over before it is read.
class InterruptionTable {
 public:
  static InterruptionTable& Get() {
    static InterruptionTable table;
    return table;
  }
  // The slot now holding `path`, or -1 when none is free.
  int Mark(const std::wstring& path) {
    std::call_once(installed_, [] { ::SetConsoleCtrlHandler(&InterruptionTable::OnControl, TRUE); });
    if (path.size() >= kLongest) return -1;
    for (int i = 0; i < kSlots; ++i) {
      int free = kFree;
      if (!slots_[i].state.compare_exchange_strong(free, kFilling)) continue;
      std::wmemcpy(slots_[i].path, path.c_str(), path.size() + 1);
      slots_[i].state.store(kMarked);
      return i;
    }
    return -1;
  }
  void Unmark(int slot) {
    int marked = kMarked;
    slots_[slot].state.compare_exchange_strong(marked, kFree);
  }

 private:
  static constexpr int kSlots = 16;
  static constexpr size_t kLongest = 4096;  // a longer name is not marked
  enum : int { kFree, kFilling, kMarked, kRemoving };
  struct Slot {
    std::atomic<int> state{kFree};
    wchar_t path[kLongest];
  };

  static BOOL WINAPI OnControl(DWORD) {
    for (Slot& slot : Get().slots_) {
      int marked = kMarked;
      if (slot.state.compare_exchange_strong(marked, kRemoving)) ::DeleteFileW(slot.path);
    }
    return FALSE;  // the next handler, the system's, ends the process
  }

  std::once_flag installed_;
  Slot slots_[kSlots];
};

class InterruptionMark : public RemovalMark {
 public:
  explicit InterruptionMark(int slot) : slot_(slot) {}
  ~InterruptionMark() override { InterruptionTable::Get().Unmark(slot_); }

 private:
  int slot_;
};

std::unique_ptr<RemovalMark> MarkForInterruption(const std::wstring& path) {
  const int slot = InterruptionTable::Get().Mark(path);
  if (slot < 0) return nullptr;
  return std::make_unique<InterruptionMark>(slot);
}

// Opens a new file exclusively under `prefix` followed by new digits.
Status CreateExclusive(const std::wstring& prefix, DWORD access, DWORD share, std::wstring* name, HANDLE* out) {
  return CreateUnderNewName([&](const std::string& digits, bool* taken) {
    *name = prefix + WideAscii(digits);
    HANDLE h = ::CreateFileW(name->c_str(), access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = ::GetLastError();
      *taken = err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS;
      return Win32Error(err);
    }
    *out = h;
    return Status::Ok();
  });
}

// The attributes a new file takes over from the one it replaces; read-only
// is not among them: a read-only target refuses to be replaced.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the new file `h` what the file `target` it replaces has: its
// hidden, system, archive and not-indexed attributes. A read-only target is
// not replaced, as no Windows program replaces it (the system itself would
// refuse the move, though not every file system or Wine does). Everything a
// replacement keeps of the file it replaces is given here.
Status KeepAttributes(HANDLE h, const std::wstring& target) {
  const DWORD old_attributes = ::GetFileAttributesW(target.c_str());
  if (old_attributes == INVALID_FILE_ATTRIBUTES) return Status::Ok();
  if ((old_attributes & FILE_ATTRIBUTE_READONLY) != 0) return Win32Error(ERROR_ACCESS_DENIED);
  if ((old_attributes & kKeptAttributes) != 0) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = old_attributes & kKeptAttributes;
    ::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
  }
  return Status::Ok();
}

// Gives the new file `temp` the access list of its own that the file
// `target` has (the entries not inherited from the folder, which the new
// file inherits anyway, and whether it is shielded from inheritance), and
// the old file's owner. What this user cannot read of the old file is none
// of its to keep; what it cannot give is stored in *not_kept.
void KeepSecurity(const std::wstring& target, const std::wstring& temp, NotKept* not_kept) {
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR old = nullptr;
  if (::GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &list, nullptr, &old) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(old, &control, &revision);
  const bool shielded = (control & SE_DACL_PROTECTED) != 0;
  std::vector<unsigned char> own_list;
  bool any_own = false;
  if (list != nullptr) {
    DWORD size = sizeof(ACL);
    for (DWORD i = 0; i < list->AceCount; ++i) {
      ACE_HEADER* ace = nullptr;
      if (::GetAce(list, i, reinterpret_cast<void**>(&ace)) && (ace->AceFlags & INHERITED_ACE) == 0) {
        size += ace->AceSize;
      }
    }
    own_list.resize(size);
    auto* own = reinterpret_cast<ACL*>(own_list.data());
    ::InitializeAcl(own, size, ACL_REVISION);
    for (DWORD i = 0; i < list->AceCount; ++i) {
      ACE_HEADER* ace = nullptr;
      if (::GetAce(list, i, reinterpret_cast<void**>(&ace)) && (ace->AceFlags & INHERITED_ACE) == 0) {
        ::AddAce(own, ACL_REVISION, MAXDWORD, ace, ace->AceSize);
        any_own = true;
      }
    }
  }
  // A file that only inherits what its folder gives has what a new one has.
  if (list == nullptr || shielded || any_own) {
    const SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | (shielded ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    PACL given = list == nullptr ? nullptr : shielded ? list : reinterpret_cast<ACL*>(own_list.data());
    if (::SetNamedSecurityInfoW(const_cast<wchar_t*>(temp.c_str()), SE_FILE_OBJECT, what, nullptr, nullptr, given,
                                nullptr) != ERROR_SUCCESS) {
      not_kept->attributes = true;
    }
  }
  PSID now_owner = nullptr;
  PSECURITY_DESCRIPTOR now = nullptr;
  if (owner != nullptr && ::GetNamedSecurityInfoW(temp.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &now_owner,
                                                  nullptr, nullptr, nullptr, &now) == ERROR_SUCCESS) {
    if (!::EqualSid(now_owner, owner) &&
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(temp.c_str()), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner,
                                nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      not_kept->owner = true;
    }
    ::LocalFree(now);
  }
  ::LocalFree(old);
}

class Win32Replacement : public Replacement {
 public:
  Win32Replacement(std::wstring target, std::wstring temp, HANDLE h)
      : target_(std::move(target)), temp_(std::move(temp)), out_(h), mark_(MarkForInterruption(temp_)) {}
  ~Win32Replacement() override {
    if (!committed_) {
      out_.Close();
      ::DeleteFileW(temp_.c_str());
    }
  }

  OutputFile& out() override { return out_; }
  NotKept not_kept() const override { return not_kept_; }
  std::string folder() const override {
    std::wstring dir = DirectoryOf(target_);
    while (dir.size() > 1 && IsSeparator(dir.back()) && !(dir.size() == 3 && dir[1] == L':')) dir.pop_back();
    return dir.empty() ? "." : Utf8Of(dir);
  }

  Status Commit(const FileIdentity& expected) override {
    Status status = out_.Sync();
    if (!status.ok) return status;
    FileIdentity now;
    status = IdentityOfName(target_, &now);
    if (!status.ok) return status;
    if (!now.SameAs(expected)) return Status::Failed(Failure::kChanged, "Changed since it was read");
    status = KeepAttributes(out_.handle(), target_);
    if (!status.ok) return status;
    if (now.exists) KeepSecurity(target_, temp_, &not_kept_);
    if (!RenameOpenFile()) {
      // Where the rename of an open file is not known (before Windows 10,
      // other file systems, Wine), the file is closed and moved by name.
      Status closed = out_.Close();
      if (!closed.ok) return closed;
      for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) break;
        const DWORD err = ::GetLastError();
        if ((err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION) || attempt == kMoveAttempts) {
          return Win32Error(err);
        }
        ::Sleep(kMovePauseMs);
      }
    }
    committed_ = true;
    mark_.reset();
    return out_.Close();
  }

 private:
  // Renames the temporary file over the target through its handle with
  // POSIX semantics: the name is replaced also while another program holds
  // the old file open (sharing its deletion, as readers commonly do).
  bool RenameOpenFile() {
    const size_t bytes = target_.size() * sizeof(wchar_t);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, target_.data(), bytes);
    return ::SetFileInformationByHandle(out_.handle(), kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
  }

  std::wstring target_;
  std::wstring temp_;
  HandleOutputFile out_;
  std::unique_ptr<RemovalMark> mark_;
  NotKept not_kept_;
  bool committed_ = false;
};

class Win32FileLock : public FileLock {
 public:
  explicit Win32FileLock(HANDLE h) : h_(h) {}

 private:
  Handle h_;  // closing it releases the lock
};

// The lock byte of the edit of the file named `name` (without folder).
DWORD EditLockByte(const std::wstring& name) {
  std::wstring folded = name;
  if (!folded.empty()) ::CharUpperBuffW(&folded[0], static_cast<DWORD>(folded.size()));
  uint32_t hash = 2166136261u;
  for (wchar_t c : folded) hash = (hash ^ static_cast<uint32_t>(c)) * 16777619u;
  return 1 + hash % 0x7FFFFFFFu;
}

// The folder `dir` as a name for messages: "." for the current one.
std::string FolderName(const std::wstring& dir) {
  std::wstring name = dir;
  while (name.size() > 1 && IsSeparator(name.back()) && !(name.size() == 3 && name[1] == L':')) name.pop_back();
  if (name.empty()) return ".";
  return Utf8Of(name);
}

// Waits for the lock byte `offset` of the lock file in folder `dir`,
// telling `notice` of a long wait.
Status LockInFolder(const std::wstring& dir, DWORD offset, const LockWaitNotice& notice,
                    std::unique_ptr<FileLock>* lock) {
  const std::wstring name = dir + kLockFileName;
  constexpr DWORD kShareWithWriters = FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  for (int attempt = 0;; ++attempt) {
    HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, kShareWithWriters, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = ::GetLastError();
      // The lock file of a run that just ended may still be on its way out.
      if (err == ERROR_ACCESS_DENIED && attempt < 50) {
        ::Sleep(2);
        continue;
      }
      return Win32Error(err);
    }
    Handle owned(h);
    OVERLAPPED where = {};
    where.Offset = offset;
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
      const DWORD err = ::GetLastError();
      if (err != ERROR_LOCK_VIOLATION && err != ERROR_IO_PENDING) return Win32Error(err);
      std::function<void()> tell;
      if (notice) tell = [&] { notice(FolderName(dir)); };
      Status waited = WaitTellingOfDelay(
          [&] {
            OVERLAPPED again = {};
            again.Offset = offset;
            return ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &again) ? Status::Ok() : LastError();
          },
          tell);
      if (!waited.ok) return waited;
    }
    *lock = std::make_unique<Win32FileLock>(owned.release());
    return Status::Ok();
  }
}

class Win32FileSystem : public FileSystem {
 public:
  Status OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) override {
    HANDLE h = OpenForReading(WideOf(path));
    if (h == INVALID_HANDLE_VALUE) return LastError();
    auto owner = std::make_shared<Handle>(h);
    *reader = MakeLineReader([owner](char* buffer, size_t size, Status* error) -> long {
      const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
      DWORD n = 0;
      if (::ReadFile(owner->get(), buffer, chunk, &n, nullptr)) return static_cast<long>(n);
      *error = LastError();
      return -1;
    });
    return Status::Ok();
  }

  Status ReadAll(const std::string& path, std::string* data) override {
    Handle h(OpenForReading(WideOf(path)));
    if (!h.valid()) return LastError();
    data->clear();
    char buffer[1 << 15];
    for (;;) {
      DWORD n = 0;
      if (!::ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr)) return LastError();
      if (n == 0) break;
      data->append(buffer, n);
    }
    return Status::Ok();
  }

  Status OpenBytes(const std::string& path, std::unique_ptr<ByteReader>* reader) override {
    HANDLE h = OpenForReading(WideOf(path));
    if (h == INVALID_HANDLE_VALUE) return LastError();
    *reader = std::make_unique<HandleByteReader>(h);
    return Status::Ok();
  }

  Status Create(const std::string& path, unsigned /*mode*/, std::unique_ptr<OutputFile>* out) override {
    HANDLE h = ::CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    *out = std::make_unique<HandleOutputFile>(h);
    return Status::Ok();
  }

  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override {
    std::wstring target = ResolveLinks(WideOf(path));
    std::wstring temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    Status status = CreateExclusive(ReplacementPrefix(target), GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, &temp, &h);
    if (!status.ok) return status;
    *out = std::make_unique<Win32Replacement>(target, temp, h);
    return Status::Ok();
  }

  Status Identify(const std::string& path, FileIdentity* identity) override {
    return IdentityOfName(ResolveLinks(WideOf(path)), identity);
  }

  bool Exists(const std::string& path) override {
    return !path.empty() && ::GetFileAttributesW(WideOf(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  bool IsDirectory(const std::string& path) override {
    if (path.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(WideOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  // The attributes of a name are those of a link itself, so a link that
  // leads nowhere takes its name too.
  bool NameTaken(const std::string& path) override {
    return !path.empty() && ::GetFileAttributesW(WideOf(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  bool IsOnlyNameOf(const std::string& name, const std::string& path) override {
    FileKey file, entry;
    if (!KeyOfName(WideOf(path), 0, &file) || !KeyOfName(WideOf(name), FILE_FLAG_OPEN_REPARSE_POINT, &entry)) {
      return false;
    }
    return entry.SameFile(file) && entry.links == 1;
  }

  bool SameFile(const std::string& a, const std::string& b) override {
    FileKey first, second;
    return KeyOfName(WideOf(a), 0, &first) && KeyOfName(WideOf(b), 0, &second) && first.SameFile(second);
  }

  Status ListDirectory(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    std::wstring pattern = WideOf(dir);
    if (!pattern.empty() && !IsSeparator(pattern.back()) && pattern.back() != L':') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD err = ::GetLastError();
      return err == ERROR_FILE_NOT_FOUND ? Status::Ok() : Win32Error(err);
    }
    do {
      std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names->push_back(Utf8Of(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (!::DeleteFileW(WideOf(path).c_str())) return LastError();
    return Status::Ok();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (!::MoveFileExW(WideOf(from).c_str(), WideOf(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return LastError();
    return Status::Ok();
  }

  Status Link(const std::string& from, const std::string& to) override {
    const std::wstring source = ResolveLinks(WideOf(from));
    if (!::CreateHardLinkW(WideOf(to).c_str(), source.c_str(), nullptr)) return LastError();
    return Status::Ok();
  }

  Status Copy(const std::string& from, const std::string& to) override {
    Handle in(OpenForReading(WideOf(from)));
    if (!in.valid()) return LastError();
    const std::wstring target = WideOf(to);
    Handle out(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.valid()) return LastError();
    char buffer[1 << 16];
    Status status;
    for (;;) {
      DWORD n = 0;
      if (!::ReadFile(in.get(), buffer, sizeof buffer, &n, nullptr)) {
        status = LastError();
        break;
      }
      if (n == 0) break;
      status = WriteAllHandle(out.get(), buffer, n);
      if (!status.ok) break;
    }
    if (status.ok && !::FlushFileBuffers(out.get())) status = LastError();
    if (status.ok && !out.Close()) status = LastError();
    if (!status.ok) {
      out.Close();
      ::DeleteFileW(target.c_str());
      return status;
    }
    const DWORD attributes = ::GetFileAttributesW(WideOf(from).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      ::SetFileAttributesW(target.c_str(), attributes & (kKeptAttributes | FILE_ATTRIBUTE_READONLY));
    }
    return Status::Ok();
  }

  Status CreateTempFile(const std::string& dir, std::string* name) override {
    std::wstring prefix = WideOf(dir);
    if (!prefix.empty() && !IsSeparator(prefix.back()) && prefix.back() != L':') prefix += L'\\';
    std::wstring full;
    HANDLE h = INVALID_HANDLE_VALUE;
    Status status = CreateExclusive(prefix + WideAscii(kTempFilePrefix), GENERIC_WRITE, 0, &full, &h);
    *name = Utf8Of(std::wstring_view(full).substr(prefix.size()));
    if (status.ok) ::CloseHandle(h);
    return status;
  }

  Status LockForRewrite(const std::string& path, const LockWaitNotice& notice,
                        std::unique_ptr<FileLock>* lock) override {
    return LockInFolder(DirectoryOf(ResolveLinks(WideOf(path))), kRewriteLockByte, notice, lock);
  }

  void RemoveLeftovers(const std::string& path) override {
    const std::wstring target = ResolveLinks(WideOf(path));
    const std::wstring dir = DirectoryOf(target);
    const std::wstring prefix = ReplacementPrefix(target);
    const size_t prefix_size = prefix.size() - dir.size();
    WIN32_FIND_DATAW found;
    // The pattern matches without regard to case, as the names do.
    HANDLE search = ::FindFirstFileW((prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> leftovers;
    do {
      const std::wstring name = found.cFileName;
      if (name.size() <= prefix_size || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      // A match through the short name alone is not one.
      if (::CompareStringOrdinal(name.c_str(), static_cast<int>(prefix_size), prefix.c_str() + dir.size(),
                                 static_cast<int>(prefix_size), TRUE) != CSTR_EQUAL) {
        continue;
      }
      if (name.find_first_not_of(L"0123456789", prefix_size) == std::wstring::npos) leftovers.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    for (const std::wstring& name : leftovers) ::DeleteFileW((dir + name).c_str());
  }

  Status LockForEdit(const std::string& path, const LockWaitNotice& notice, std::unique_ptr<FileLock>* lock) override {
    const std::wstring target = ResolveLinks(WideOf(path));
    Handle file(OpenForReading(target));
    if (!file.valid()) return LastError();
    file.Close();
    const std::wstring dir = DirectoryOf(target);
    return LockInFolder(dir, EditLockByte(target.substr(dir.size())), notice, lock);
  }

  std::unique_ptr<RemovalMark> RemoveIfInterrupted(const std::string& path) override {
    return MarkForInterruption(WideOf(path));
  }
};

}  // namespace

FileSystem* Win32FileSystemInstance() {
  static Win32FileSystem fs;
  return &fs;
}

}  // namespace prask
