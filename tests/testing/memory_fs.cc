/*
 * Keeps a whole file system in memory, so that tests can make a chosen call fail and look at what
 * is left. Each name in files_ maps to an entry with an inode number, a mode and shared bytes;
 * names made by Link share inode and bytes. Calls of the FileSystem interface that return a
 * Status, and those of the readers and outputs they hand out, pass through Fails, which counts
 * them against the number set by FailCall. A replacement is written under a temporary name beside
 * its target and takes the target's place in Commit. Readers, outputs, replacements and locks
 * point back to the file system, which must outlive them.
 */
#include "tests/testing/memory_fs.h"

#include <functional>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/temp_names.h"
#include "platform/text_lines.h"

namespace prask {
namespace {

// An empty result stands for the top folder, which needs no entry in folders_: "a/b.ini" gives
// "a", and "b.ini" gives "".
std::string FolderOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

std::string BareName(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& bare) {
  return folder.empty() ? bare : folder + "/" + bare;
}

// Builds the start of a temporary name in the target's own folder: "a/x.ini" gives "a/.x.ini"
// followed by the infix. BeginReplace and RemoveLeftovers both use it, so leftovers are found
// under the names that were made.
std::string ReplacementPrefix(const std::string& target) {
  return Join(FolderOf(target), "." + BareName(target) + kReplacementInfix);
}

}  // namespace

// Reads the bytes a file had when it was opened, as an open file keeps
// reading the file that was renamed away.
class MemoryFileSystem::Reader : public ByteReader {
 public:
  Reader(MemoryFileSystem* fs, std::shared_ptr<std::string> bytes) : fs_(fs), bytes_(std::move(bytes)) {}
  Status Read(char* buffer, size_t size, size_t* count) override {
    *count = 0;
    Status status;
    if (fs_->Fails(&status)) return status;
    *count = std::min(size, bytes_->size() - pos_);
    std::memcpy(buffer, bytes_->data() + pos_, *count);
    pos_ += *count;
    return Status::Ok();
  }

 private:
  MemoryFileSystem* fs_;
  std::shared_ptr<std::string> bytes_;
  size_t pos_ = 0;
};

// Appends to the bytes of one file; the first failure sticks.
class MemoryFileSystem::Output : public OutputFile {
 public:
  // The bytes are shared with the file's entry, so each write shows in the file at once. They also
  // stay valid here when the name is removed or renamed while the output is open.
  Output(MemoryFileSystem* fs, std::shared_ptr<std::string> bytes) : fs_(fs), bytes_(std::move(bytes)) {}
  Status Write(std::string_view data) override {
    if (Call()) bytes_->append(data);
    return status_;
  }
  Status Flush() override {
    Call();
    return status_;
  }
  Status Close() override {
    // A repeated Close gives the first result again and does not count as another call for
    // FailCall.
    if (closed_) return status_;
    Call();
    closed_ = true;
    return status_;
  }

 private:
  // Decides whether an operation may go ahead. After a failure nothing more is counted and status_
  // keeps the first error; use after Close sets EBADF, which sticks in the same way.
  bool Call() {
    if (!status_.ok) return false;
    if (closed_) {
      status_ = Status::FromErrno(EBADF);
      return false;
    }
    fs_->Fails(&status_);
    return status_.ok;
  }

  MemoryFileSystem* fs_;
  std::shared_ptr<std::string> bytes_;
  Status status_;
  bool closed_ = false;
};

class MemoryFileSystem::MemoryReplacement : public Replacement {
 public:
  // The entry for temp must already be in files_, since its bytes are taken without a null check.
  // The initializer of out_ reads temp_, so temp_ has to stay declared before out_.
  MemoryReplacement(MemoryFileSystem* fs, std::string target, std::string temp)
      : fs_(fs), target_(std::move(target)), temp_(std::move(temp)), out_(fs, fs->Find(temp_)->bytes) {}
  ~MemoryReplacement() override {
    // A replacement given up or failed leaves no temporary file behind, and the target stays as it
    // was.
    if (!committed_) fs_->files_.erase(temp_);
  }
  OutputFile& out() override { return out_; }
  Status Commit(const FileIdentity& expected) override {
    // Closing first brings up any earlier write error before the target is touched. When the
    // output is still open and has not failed, Commit uses up two counted calls, one for the close
    // and one for itself, so a test can fail either.
    Status status = out_.Close();
    if (status.ok && fs_->Fails(&status)) return status;
    if (!status.ok) return status;
    // A target that no longer matches what the caller saw is left alone; the destructor then drops
    // the temporary file.
    if (!fs_->IdentityOf(target_).SameAs(expected)) return Status::Failed(Failure::kChanged, "changed");
    const File* written = fs_->Find(temp_);
    if (written == nullptr) return Status::FromErrno(ENOENT);  // removed while it was written
    // The entry is copied because the erase below would leave written pointing at nothing. The
    // copy keeps the temporary file's inode, so the target gets a new inode number, and other
    // links to the old file keep the old bytes.
    File file = *written;
    const File* old = fs_->Find(target_);
    // The temporary file was made with mode 0600; the finished one takes over the mode of the file
    // it replaces, or 0644 when there was none.
    file.mode = old != nullptr ? old->mode : 0644;
    fs_->files_.erase(temp_);
    fs_->files_[target_] = file;
    committed_ = true;
    return Status::Ok();
  }

 private:
  MemoryFileSystem* fs_;
  std::string target_;
  std::string temp_;
  Output out_;
  bool committed_ = false;
};

class MemoryFileSystem::Lock : public FileLock {
 public:
  Lock(MemoryFileSystem* fs, std::string folder) : fs_(fs), folder_(std::move(folder)) { ++fs_->locks_[folder_]; }
  ~Lock() override {
    // The entry must go when the count reaches 0, because RewriteLocked and LockForRewrite ask
    // only whether the folder has an entry.
    if (--fs_->locks_[folder_] == 0) fs_->locks_.erase(folder_);
  }

 private:
  MemoryFileSystem* fs_;
  std::string folder_;
};

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

void MemoryFileSystem::Write(const std::string& name, const std::string& bytes, unsigned mode) {
  // An existing file is changed in place: it keeps its inode, and its other links show the new
  // bytes as well. This call, like the other direct accessors below, is not counted by Fails.
  if (File* file = Find(name)) {
    *file->bytes = bytes;
    file->mode = mode;
    return;
  }
  files_[name] = NewFile(bytes, mode);
}

void MemoryFileSystem::MakeDirectory(const std::string& name) { folders_.insert(name); }

std::optional<std::string> MemoryFileSystem::Read(const std::string& name) const {
  const File* file = Find(name);
  if (file == nullptr) return std::nullopt;
  return *file->bytes;
}

long MemoryFileSystem::Inode(const std::string& name) const {
  const File* file = Find(name);
  return file == nullptr ? 0 : file->inode;
}

unsigned MemoryFileSystem::Mode(const std::string& name) const {
  const File* file = Find(name);
  return file == nullptr ? 0 : file->mode;
}

std::vector<std::string> MemoryFileSystem::FileNames() const {
  std::vector<std::string> names;
  for (const auto& [name, file] : files_) names.push_back(name);
  return names;
}

bool MemoryFileSystem::RewriteLocked(const std::string& name) const { return locks_.count(FolderOf(name)) != 0; }

// Starts the count again and arms one failure: with nth 3, two calls succeed, the third fails with
// the given error and the fourth succeeds again. An nth of 0 or less matches no call.
void MemoryFileSystem::FailCall(long nth, const std::string& error) {
  calls_ = 0;
  fail_at_ = nth;
  error_ = error;
  fault_met_ = false;
}

// Leaves status untouched unless this is the chosen call, so callers can pass a status that
// already holds Ok.
bool MemoryFileSystem::Fails(Status* status) {
  if (++calls_ != fail_at_) return false;
  fault_met_ = true;
  *status = Status::Error(error_);
  return true;
}

MemoryFileSystem::File* MemoryFileSystem::Find(const std::string& name) {
  auto found = files_.find(name);
  return found == files_.end() ? nullptr : &found->second;
}

const MemoryFileSystem::File* MemoryFileSystem::Find(const std::string& name) const {
  auto found = files_.find(name);
  return found == files_.end() ? nullptr : &found->second;
}

bool MemoryFileSystem::FolderExists(const std::string& name) const {
  const std::string folder = FolderOf(name);
  return folder.empty() || folders_.count(folder) != 0;
}

// No link count is stored; the names that carry the inode are counted on each call, so Link,
// Remove and Rename have nothing to keep in step.
size_t MemoryFileSystem::LinksOf(long inode) const {
  return static_cast<size_t>(
      std::count_if(files_.begin(), files_.end(), [inode](const auto& entry) { return entry.second.inode == inode; }));
}

MemoryFileSystem::File MemoryFileSystem::NewFile(std::string bytes, unsigned mode) {
  return File{next_inode_++, std::make_shared<std::string>(std::move(bytes)), mode};
}

Status MemoryFileSystem::OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) {
  std::unique_ptr<ByteReader> bytes;
  Status status = OpenBytes(path, &bytes);
  if (!status.ok) return status;
  // A lambda that captures a unique_ptr cannot be copied. Shared ownership allows copies and keeps
  // the source alive after this method returns.
  std::shared_ptr<ByteReader> source = std::move(bytes);
  *reader = MakeLineReader([source](char* buffer, size_t size, Status* error) -> long {
    size_t count = 0;
    Status read = source->Read(buffer, size, &count);
    if (!read.ok) {
      *error = read;
      return -1;
    }
    return static_cast<long>(count);
  });
  return Status::Ok();
}

Status MemoryFileSystem::ReadAll(const std::string& path, std::string* data) {
  Status status;
  // The fault check comes before any lookup or change, here and in the other counted methods, so a
  // call made to fail leaves the files as they were.
  if (Fails(&status)) return status;
  if (folders_.count(path) != 0) return Status::FromErrno(EISDIR);
  const File* file = Find(path);
  if (file == nullptr) return Status::FromErrno(ENOENT);
  *data = *file->bytes;
  return Status::Ok();
}

Status MemoryFileSystem::OpenBytes(const std::string& path, std::unique_ptr<ByteReader>* reader) {
  Status status;
  if (Fails(&status)) return status;
  if (folders_.count(path) != 0) return Status::FromErrno(EISDIR);
  const File* file = Find(path);
  if (file == nullptr) return Status::FromErrno(ENOENT);
  // The reader keeps the bytes as they are now, whatever is written later.
  *reader = std::make_unique<Reader>(this, std::make_shared<std::string>(*file->bytes));
  return Status::Ok();
}

Status MemoryFileSystem::Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) {
  Status status;
  if (Fails(&status)) return status;
  if (folders_.count(path) != 0) return Status::FromErrno(EISDIR);
  if (!FolderExists(path)) return Status::FromErrno(ENOENT);
  File* file = Find(path);
  if (file == nullptr) {
    files_[path] = NewFile("", mode);
    file = Find(path);
  }
  // An existing file is emptied in place and keeps its inode and mode; the mode argument counts
  // only for a new file. Readers opened earlier have their own copy and are not affected.
  file->bytes->clear();
  *out = std::make_unique<Output>(this, file->bytes);
  return Status::Ok();
}

Status MemoryFileSystem::BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) {
  Status status;
  if (Fails(&status)) return status;
  if (!FolderExists(path)) return Status::FromErrno(ENOENT);
  const std::string prefix = ReplacementPrefix(path);
  std::string temp;
  // The whole search for a free name counts as one call, however many names are tried. After
  // success temp holds the name that was created, since it is set on each try.
  status = CreateUnderNewName([&](const std::string& digits, bool* taken) {
    temp = prefix + digits;
    *taken = Find(temp) != nullptr;
    if (*taken) return Status::FromErrno(EEXIST);
    files_[temp] = NewFile("", 0600);
    return Status::Ok();
  });
  if (!status.ok) return status;
  *out = std::make_unique<MemoryReplacement>(this, path, temp);
  return Status::Ok();
}

bool MemoryFileSystem::Exists(const std::string& path) {
  return !path.empty() && (Find(path) != nullptr || folders_.count(path) != 0);
}

bool MemoryFileSystem::IsDirectory(const std::string& path) { return folders_.count(path) != 0; }

bool MemoryFileSystem::IsOnlyNameOf(const std::string& name, const std::string& path) {
  const File* entry = Find(name);
  const File* file = Find(path);
  // Sharing the inode is not enough: after Link("a", "b") both names have the same inode, LinksOf
  // gives 2 and the answer is false until one of them is removed.
  return entry != nullptr && file != nullptr && entry->inode == file->inode && LinksOf(file->inode) == 1;
}

bool MemoryFileSystem::SameFile(const std::string& a, const std::string& b) {
  const File* first = Find(a);
  const File* second = Find(b);
  return first != nullptr && second != nullptr && first->inode == second->inode;
}

Status MemoryFileSystem::ListDirectory(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  Status status;
  if (Fails(&status)) return status;
  if (!dir.empty() && folders_.count(dir) == 0) return Status::FromErrno(ENOENT);
  for (const auto& [name, file] : files_) {
    // Only direct children match: for dir "a", the file "a/b" is listed as "b", while "a/b/c"
    // belongs to "a/b" and is left out.
    if (FolderOf(name) == dir) names->push_back(BareName(name));
  }
  for (const std::string& folder : folders_) {
    if (FolderOf(folder) == dir) names->push_back(BareName(folder));
  }
  return Status::Ok();
}

Status MemoryFileSystem::Remove(const std::string& path) {
  Status status;
  if (Fails(&status)) return status;
  if (folders_.count(path) != 0) return Status::FromErrno(EISDIR);
  // Only the name goes. Bytes still held by another link or an open output live on.
  if (files_.erase(path) == 0) return Status::FromErrno(ENOENT);
  return Status::Ok();
}

Status MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  Status status;
  if (Fails(&status)) return status;
  const File* file = Find(from);
  if (file == nullptr) return Status::FromErrno(ENOENT);
  if (folders_.count(to) != 0) return Status::FromErrno(EISDIR);
  // The copy is taken before the erase, which would invalidate file. This order also lets a file
  // be renamed to its own name without being lost.
  const File moved = *file;
  files_.erase(from);
  files_[to] = moved;
  return Status::Ok();
}

Status MemoryFileSystem::Link(const std::string& from, const std::string& to) {
  Status status;
  if (Fails(&status)) return status;
  const File* file = Find(from);
  if (file == nullptr) return Status::FromErrno(ENOENT);
  if (Exists(to)) return Status::FromErrno(EEXIST);
  if (!FolderExists(to)) return Status::FromErrno(ENOENT);
  // Copying the entry copies the inode number and the pointer to the bytes, so a write through one
  // name is seen through the other.
  files_[to] = *file;
  return Status::Ok();
}

Status MemoryFileSystem::Copy(const std::string& from, const std::string& to) {
  Status status;
  if (Fails(&status)) return status;
  const File* file = Find(from);
  if (file == nullptr) return Status::FromErrno(ENOENT);
  if (Exists(to)) return Status::FromErrno(EEXIST);
  if (!FolderExists(to)) return Status::FromErrno(ENOENT);
  // Unlike Link, this gives the new name its own inode and its own bytes; only the mode is carried
  // over.
  files_[to] = NewFile(*file->bytes, file->mode);
  return Status::Ok();
}

Status MemoryFileSystem::CreateTempFile(const std::string& dir, std::string* name) {
  Status status;
  if (Fails(&status)) return status;
  // The name is set on this failure too, to the bare prefix without digits.
  if (!dir.empty() && folders_.count(dir) == 0) {
    *name = kTempFilePrefix;
    return Status::FromErrno(ENOENT);
  }
  return CreateUnderNewName([&](const std::string& digits, bool* taken) {
    *name = kTempFilePrefix + digits;
    *taken = Exists(Join(dir, *name));
    if (*taken) return Status::FromErrno(EEXIST);
    // The entry is stored under the full path, while the caller gets only the bare name and has to
    // add the folder itself.
    files_[Join(dir, *name)] = NewFile("", 0600);
    return Status::Ok();
  });
}

// Does not pass through Fails, so the check inside Commit uses up no counted call. A name that is
// not a file gives a default FileIdentity; Identify adds the case of a folder.
FileIdentity MemoryFileSystem::IdentityOf(const std::string& name) const {
  FileIdentity identity;
  const File* file = Find(name);
  if (file == nullptr) return identity;
  identity.exists = identity.regular = true;
  identity.inode = static_cast<uint64_t>(file->inode);
  identity.size = file->bytes->size();
  // The content stands for the time it was last written.
  identity.modified = static_cast<int64_t>(std::hash<std::string>()(*file->bytes));
  return identity;
}

Status MemoryFileSystem::Identify(const std::string& path, FileIdentity* identity) {
  Status status;
  if (Fails(&status)) return status;
  *identity = IdentityOf(path);
  if (!identity->exists && IsDirectory(path)) identity->exists = identity->directory = true;
  return Status::Ok();
}

Status MemoryFileSystem::LockForRewrite(const std::string& path, const LockWaitNotice&,
                                        std::unique_ptr<FileLock>* lock) {
  Status status;
  if (Fails(&status)) return status;
  const std::string folder = FolderOf(path);
  // The lock covers the folder, not the single file: while "a/x" is locked, a request for "a/y"
  // gets EAGAIN. It is refused at once without waiting, so the wait notice is not used.
  if (locks_.count(folder) != 0) return Status::FromErrno(EAGAIN);
  *lock = std::make_unique<Lock>(this, folder);
  return Status::Ok();
}

void MemoryFileSystem::RemoveLeftovers(const std::string& path) {
  const std::string prefix = ReplacementPrefix(path);
  for (auto it = files_.begin(); it != files_.end();) {
    // The erase returns the following entry, so the loop never steps from a removed one. A file
    // that shares the prefix but does not end in digits alone stays.
    it = IsPrefixAndDigits(it->first, prefix) ? files_.erase(it) : std::next(it);
  }
}

}  // namespace prask
