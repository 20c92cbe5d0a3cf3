#include "platform/overlay_fs.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "platform/forwarding_fs.h"
#include "platform/temp_names.h"
#include "platform/text_lines.h"

namespace prask {
namespace {

// `path` without "." and empty components; a leading "/" stays.
std::string Key(const std::string& path) {
  std::string key = !path.empty() && path[0] == '/' ? "/" : "";
  size_t pos = 0;
  // The bound is inclusive, so an empty path or a trailing slash ends in an empty part that is
  // skipped: "/a/./b/" becomes "/a/b", and both "" and "." become "". A ".." is kept as it stands.
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(pos, slash - pos);
    if (!part.empty() && part != ".") {
      if (!key.empty() && key.back() != '/') key += '/';
      key += part;
    }
    pos = slash + 1;
  }
  return key;
}

// The directory part of a key ("" for a bare name).
std::string DirectoryKey(const std::string& key) {
  const size_t slash = key.rfind('/');
  if (slash == std::string::npos) return "";
  // A file right under the root has the directory "/", not "", which stands for the current
  // directory.
  return slash == 0 ? "/" : key.substr(0, slash);
}

std::string JoinName(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

using Content = std::shared_ptr<const std::string>;

// The files a run wrote to, in the order it first did, each with whether it
// is listed among the changes (not a backup, not a temporary file).
class WrittenFiles {
 public:
  // Returns true the first time `key` is written.
  bool Note(const std::string& key, const std::string& name, bool listed) {
    auto found = index_.find(key);
    if (found != index_.end()) {
      // Once unlisted, a name stays so for the rest of the run: a backup name that was first
      // removed and then linked to drops out of the list, and a temporary file stays out of it
      // when it is written later.
      if (!listed) files_[found->second].listed = false;
      return false;
    }
    index_.emplace(key, files_.size());
    files_.push_back({key, name, listed});
    return true;
  }

  struct File {
    std::string key;
    std::string name;
    bool listed;
  };
  const std::vector<File>& files() const { return files_; }

 private:
  std::vector<File> files_;
  std::map<std::string, size_t> index_;
};

// Gives no value for a missing name, a directory or a failed read, which keeps these apart from an
// empty file, whose value is "".
std::optional<std::string> ContentOf(FileSystem& fs, const std::string& name) {
  if (!fs.Exists(name) || fs.IsDirectory(name)) return std::nullopt;
  std::string data;
  if (!fs.ReadAll(name, &data).ok) return std::nullopt;
  return data;
}

// An output that appends to a string it shares with the overlay's entry.
class StringOutput : public OutputFile {
 public:
  explicit StringOutput(std::shared_ptr<std::string> data) : data_(std::move(data)) {}
  Status Write(std::string_view data) override {
    if (closed_) return Status::FromErrno(EBADF);
    data_->append(data);
    return Status::Ok();
  }
  Status Flush() override { return closed_ ? Status::FromErrno(EBADF) : Status::Ok(); }
  Status Close() override {
    closed_ = true;
    return Status::Ok();
  }

 private:
  std::shared_ptr<std::string> data_;
  bool closed_ = false;
};

// The bytes of a content, from the start, however it is replaced meanwhile.
class ContentReader : public ByteReader {
 public:
  explicit ContentReader(Content data) : data_(std::move(data)) {}
  Status Read(char* buffer, size_t size, size_t* count) override {
    *count = std::min(size, data_->size() - pos_);
    std::memcpy(buffer, data_->data() + pos_, *count);
    pos_ += *count;
    return Status::Ok();
  }

 private:
  Content data_;
  size_t pos_ = 0;
};

class OverlayFileSystem : public PreviewFileSystem {
 public:
  explicit OverlayFileSystem(FileSystem& base) : base_(base) {}

  Status OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) override {
    const Entry* entry = Find(path);
    if (entry == nullptr) return base_.OpenLines(path, reader);
    if (!entry->data) return Status::FromErrno(ENOENT);
    // The reader keeps the content it started with, whatever is written
    // under the name while it reads.
    Content data = entry->data;
    // The position sits behind a pointer because the lambda may not change its own captures;
    // copies of the lambda then share one position.
    auto pos = std::make_shared<size_t>(0);
    *reader = MakeLineReader([data, pos](char* buffer, size_t size, Status*) -> long {
      const size_t n = std::min(size, data->size() - *pos);
      std::memcpy(buffer, data->data() + *pos, n);
      *pos += n;
      return static_cast<long>(n);
    });
    return Status::Ok();
  }

  Status ReadAll(const std::string& path, std::string* data) override {
    const Entry* entry = Find(path);
    if (entry == nullptr) return base_.ReadAll(path, data);
    if (!entry->data) return Status::FromErrno(ENOENT);
    *data = *entry->data;
    return Status::Ok();
  }

  Status OpenBytes(const std::string& path, std::unique_ptr<ByteReader>* reader) override {
    const Entry* entry = Find(path);
    if (entry == nullptr) return base_.OpenBytes(path, reader);
    if (!entry->data) return Status::FromErrno(ENOENT);
    *reader = std::make_unique<ContentReader>(entry->data);
    return Status::Ok();
  }

  Status Create(const std::string& path, unsigned, std::unique_ptr<OutputFile>* out) override {
    if (IsDirectory(path)) return Status::FromErrno(EISDIR);
    if (!DirectoryExists(path)) return Status::FromErrno(ENOENT);
    written_.Note(Key(path), path, true);
    // A fresh string is put in place instead of clearing the old one, since readers and backups
    // may still hold that. The entry and the output share it, so the file exists empty at once and
    // later reads see each write without waiting for a Close.
    auto data = std::make_shared<std::string>();
    entries_[Key(path)].data = data;
    *out = std::make_unique<StringOutput>(data);
    return Status::Ok();
  }

  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override {
    if (IsDirectory(path)) return Status::FromErrno(EISDIR);
    if (!DirectoryExists(path)) return Status::FromErrno(ENOENT);
    // Only the name is noted here, which fixes its place in the order of changes; the entry stays
    // as it was until Commit, so reads in between still give the old content.
    written_.Note(Key(path), path, true);
    *out = std::make_unique<OverlayReplacement>(this, Key(path));
    return Status::Ok();
  }

  bool Exists(const std::string& path) override {
    if (path.empty()) return false;
    const Entry* entry = Find(path);
    if (entry == nullptr) return base_.Exists(path);
    // What the overlay holds are files, never directories.
    return entry->data != nullptr && path.back() != '/';
  }

  bool IsDirectory(const std::string& path) override {
    if (Find(path) != nullptr) return false;
    return base_.IsDirectory(path);
  }

  bool NameTaken(const std::string& path) override {
    const Entry* entry = Find(path);
    if (entry == nullptr) return base_.NameTaken(path);
    return entry->data != nullptr;
  }

  bool IsOnlyNameOf(const std::string& name, const std::string& path) override {
    // A name the run wrote holds a file of its own, or one with two names.
    if (Find(name) != nullptr) return false;
    const Entry* entry = Find(path);
    if (entry != nullptr && !entry->data) return false;
    return base_.IsOnlyNameOf(name, path);
  }

  bool SameFile(const std::string& a, const std::string& b) override {
    // A name the run wrote holds a file of its own.
    if (Find(a) != nullptr || Find(b) != nullptr) return Key(a) == Key(b) && Exists(a);
    return base_.SameFile(a, b);
  }

  Status ListDirectory(const std::string& dir, std::vector<std::string>* names) override {
    Status listed = base_.ListDirectory(dir, names);
    if (!listed.ok) return listed;
    std::vector<std::string> kept;
    for (const std::string& name : *names) {
      const Entry* entry = Find(JoinName(dir, name));
      if (entry == nullptr || entry->data) kept.push_back(name);
    }
    const std::string dir_key = Key(dir);
    for (const auto& [key, entry] : entries_) {
      if (!entry.data || DirectoryKey(key) != dir_key) continue;
      // Cuts the directory and its slash off the key: 3 + 1 characters for "a/b" in "a/b/c", 1 for
      // "/" in "/c", and none for "", so "c" is left each time.
      const std::string name = key.substr(dir_key.empty() ? 0 : dir_key.size() + (dir_key == "/" ? 0 : 1));
      if (base_.Exists(JoinName(dir, name))) continue;  // listed above
      kept.push_back(name);
    }
    *names = std::move(kept);
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    const Entry* entry = Find(path);
    if (entry != nullptr && !entry->data) return Status::FromErrno(ENOENT);
    if (entry == nullptr) {
      if (base_.IsDirectory(path)) return Status::FromErrno(EISDIR);
      if (!base_.Exists(path)) return Status::FromErrno(ENOENT);
    }
    written_.Note(Key(path), path, true);
    // The entry is kept with null data rather than erased, as erasing it would let the base's file
    // show through again.
    entries_[Key(path)].data = nullptr;
    return Status::Ok();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    Content data;
    Status read = Read(from, &data);
    if (!read.ok) return read;
    if (IsDirectory(to)) return Status::FromErrno(EISDIR);
    written_.Note(Key(from), from, true);
    written_.Note(Key(to), to, true);
    // Clearing `from` before filling `to` matters when both have the same key, as "a" and "./a"
    // do: the other way round the file would end up removed.
    entries_[Key(from)].data = nullptr;
    entries_[Key(to)].data = std::move(data);
    return Status::Ok();
  }

  Status Link(const std::string& from, const std::string& to) override { return Backup(from, to); }
  Status Copy(const std::string& from, const std::string& to) override { return Backup(from, to); }

  Status CreateTempFile(const std::string& dir, std::string* name) override {
    if (!dir.empty() && !IsDirectory(dir)) {
      *name = kTempFilePrefix;
      return Status::FromErrno(ENOENT);
    }
    return CreateUnderNewName([&](const std::string& digits, bool* taken) {
      *name = kTempFilePrefix + digits;
      const std::string full = JoinName(dir, *name);
      if (NameTaken(full)) {
        *taken = true;
        return Status::FromErrno(EEXIST);
      }
      written_.Note(Key(full), full, false);
      entries_[Key(full)].data = std::make_shared<const std::string>();
      return Status::Ok();
    });
  }

  Status Identify(const std::string& path, FileIdentity* identity) override {
    const Entry* entry = Find(path);
    if (entry == nullptr) return base_.Identify(path, identity);
    // A file the run wrote is the same file for as long as the run lasts.
    *identity = FileIdentity();
    identity->exists = identity->regular = entry->data != nullptr;
    return Status::Ok();
  }

  // A run that writes nothing needs no lock against other runs (each of
  // their rewrites is one rename), and taking one would make the lock file
  // in the folder: a lock of its own that guards nothing stands in.
  Status LockForRewrite(const std::string&, const LockWaitNotice&, std::unique_ptr<FileLock>* lock) override {
    *lock = std::make_unique<FileLock>();
    return Status::Ok();
  }

  // Leftovers of killed runs stay where they are: nothing on disk changes.
  void RemoveLeftovers(const std::string&) override {}

  Status LockForEdit(const std::string&, const LockWaitNotice&, std::unique_ptr<FileLock>* lock) override {
    *lock = std::make_unique<FileLock>();
    return Status::Ok();
  }

  std::vector<FileChange> Changes() override {
    std::vector<FileChange> changes;
    for (const WrittenFiles::File& file : written_.files()) {
      if (!file.listed) continue;
      // A replacement begun but never committed (discarded, or its content
      // came out the same) changed nothing.
      auto found = entries_.find(file.key);
      if (found == entries_.end()) continue;
      const Entry& entry = found->second;
      std::optional<std::string> after;
      if (entry.data) after = *entry.data;
      std::optional<std::string> before = ContentOf(base_, file.name);
      // A file made and then removed has no value on either side and drops out, as does one
      // rewritten with the same bytes; a new empty file stays, since no value differs from "".
      if (before != after) changes.push_back({file.name, std::move(before), std::move(after)});
    }
    return changes;
  }

 private:
  // A written file: its content, or none once removed.
  struct Entry {
    Content data;
  };

  class OverlayReplacement : public Replacement {
   public:
    OverlayReplacement(OverlayFileSystem* fs, std::string key)
        : fs_(fs), key_(std::move(key)), data_(std::make_shared<std::string>()), out_(data_) {}
    OutputFile& out() override { return out_; }
    // Nothing on disk changes, so there is nothing to check either.
    Status Commit(const FileIdentity&) override {
      out_.Close();
      fs_->entries_[key_].data = data_;
      return Status::Ok();
    }

   private:
    OverlayFileSystem* fs_;
    std::string key_;
    std::shared_ptr<std::string> data_;
    StringOutput out_;
  };

  const Entry* Find(const std::string& path) const {
    auto found = entries_.find(Key(path));
    return found == entries_.end() ? nullptr : &found->second;
  }

  // Tests the folder that is to hold `path`, not `path` itself; a bare name lies in the current
  // directory, which is taken to exist.
  bool DirectoryExists(const std::string& path) {
    const std::string dir = DirectoryKey(Key(path));
    return dir.empty() || IsDirectory(dir);
  }

  Status Read(const std::string& path, Content* data) {
    const Entry* entry = Find(path);
    if (entry != nullptr) {
      if (!entry->data) return Status::FromErrno(ENOENT);
      *data = entry->data;
      return Status::Ok();
    }
    if (base_.IsDirectory(path)) return Status::FromErrno(EISDIR);
    auto read = std::make_shared<std::string>();
    Status status = base_.ReadAll(path, read.get());
    if (status.ok) *data = std::move(read);
    return status;
  }

  // A link or copy: `to` gets the content `from` has now. The file under
  // `from` is only ever replaced, never changed where it stands, so the two
  // names then keep what they hold as two names of one file would.
  Status Backup(const std::string& from, const std::string& to) {
    if (Exists(to) || IsDirectory(to)) return Status::FromErrno(EEXIST);
    if (!DirectoryExists(to)) return Status::FromErrno(ENOENT);
    Content data;
    Status read = Read(from, &data);
    if (!read.ok) return read;
    written_.Note(Key(to), to, false);
    entries_[Key(to)].data = std::move(data);
    return Status::Ok();
  }

  FileSystem& base_;
  std::map<std::string, Entry> entries_;
  WrittenFiles written_;
};

// Overrides that can change a listed file note its name before they forward the call, because
// afterwards the old content would be gone. If the call then fails and changes nothing, both
// contents are equal and Changes() leaves the file out.
class RecordingFileSystem : public ForwardingTo<PreviewFileSystem> {
 public:
  explicit RecordingFileSystem(FileSystem& base) : ForwardingTo(&base) {}

  Status Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) override {
    Note(path, true);
    return target()->Create(path, mode, out);
  }
  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override {
    Note(path, true);
    return target()->BeginReplace(path, out);
  }
  Status Remove(const std::string& path) override {
    Note(path, true);
    return target()->Remove(path);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    Note(from, true);
    Note(to, true);
    return target()->Rename(from, to);
  }
  Status Link(const std::string& from, const std::string& to) override {
    Note(to, false);
    return target()->Link(from, to);
  }
  Status Copy(const std::string& from, const std::string& to) override {
    Note(to, false);
    return target()->Copy(from, to);
  }
  Status CreateTempFile(const std::string& dir, std::string* name) override {
    Status status = target()->CreateTempFile(dir, name);
    // The name is known only after the call; noting it late loses nothing, as no old content is
    // kept for an unlisted file.
    if (status.ok) Note(JoinName(dir, *name), false);
    return status;
  }

  std::vector<FileChange> Changes() override {
    std::vector<FileChange> changes;
    for (const WrittenFiles::File& file : written_.files()) {
      if (!file.listed) continue;
      std::optional<std::string> after = ContentOf(*target(), file.name);
      // A listed file has its old content stored here: Note() saves it when it first meets a name
      // as listed, and a name first met as unlisted never becomes listed.
      std::optional<std::string>& before = before_[file.key];
      if (before != after) changes.push_back({file.name, std::move(before), std::move(after)});
    }
    return changes;
  }

 private:
  void Note(const std::string& path, bool listed) {
    const std::string key = Key(path);
    // A backup's or temporary file's old content is never shown.
    if (written_.Note(key, path, listed) && listed) before_[key] = ContentOf(*target(), path);
  }

  WrittenFiles written_;
  std::map<std::string, std::optional<std::string>> before_;
};

}  // namespace

// The result keeps a reference to `base`, which must outlive it; the same holds for the recorder
// below.
std::unique_ptr<PreviewFileSystem> MakeOverlayFileSystem(FileSystem& base) {
  return std::make_unique<OverlayFileSystem>(base);
}

std::unique_ptr<PreviewFileSystem> MakeRecordingFileSystem(FileSystem& base) {
  return std::make_unique<RecordingFileSystem>(base);
}

}  // namespace prask
