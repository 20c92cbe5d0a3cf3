/*
 * Turns a path into an open folder and a last name, so that later opens need not walk the path
 * again. ReachName keeps a queue of parts still to walk and a descriptor of the folder reached so
 * far. Each part is opened without following it, and the text of a link to be followed goes to the
 * front of the queue. The walk ends when the queue is empty, or at a last part that needs no more
 * following or does not exist. Owned closes the descriptors on an early return; they pass to the
 * ReachedName only on success.
 */
#include "platform/posix_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace prask {
namespace {

// As many links as Linux follows in one name.
constexpr int kMaxLinks = 40;
// The file system type of /proc, whose links name open descriptors.
constexpr long kProcFileSystem = 0x9fa0;

// Closes a descriptor unless it is handed on.
class Owned {
 public:
  explicit Owned(int fd = -1) : fd_(fd) {}
  ~Owned() {
    if (fd_ >= 0) ::close(fd_);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Puts the parts of `text` (without empty ones and ".") in front of *parts.
void PutInFront(const std::string& text, std::deque<std::string>* parts) {
  std::vector<std::string> found;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    // The text "a//./b/../c" gives a, b, .., c. The ".." is kept because b may be a link, and only
    // the walk can tell which folder is then above.
    if (!part.empty() && part != ".") found.push_back(std::move(part));
    start = end + 1;
  }
  parts->insert(parts->begin(), found.begin(), found.end());
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool OnProc(int dir) {
  struct statfs fs;
  // When fstatfs fails, the folder counts as not being /proc, and its links are walked by their
  // text.
  return ::fstatfs(dir, &fs) == 0 && static_cast<long>(fs.f_type) == kProcFileSystem;
}

// The kernel's protected_symlinks: in a sticky folder that others may
// write, only the links of the user who follows them, or of the folder's
// owner, are followed.
bool MayFollow(const struct stat& folder, const struct stat& link) {
  // In a folder of mode 1777 owned by uid 0, a user with uid 1000 follows links of uid 1000 and
  // uid 0, but not one of uid 1001.
  if ((folder.st_mode & S_ISVTX) == 0 || (folder.st_mode & S_IWOTH) == 0) return true;
  return link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The text of the link open as a path in `link`.
Status LinkText(int link, std::string* text) {
  std::vector<char> buffer(PATH_MAX + 1);
  // The empty name reads the link that the descriptor itself holds, so the text belongs to the
  // link whose owner was checked, even if its name was given to another since.
  const ssize_t n = ::readlinkat(link, "", buffer.data(), buffer.size());
  if (n < 0) return Status::FromErrno(errno);
  // A full buffer may hold a text that was cut short, so it is refused rather than walked.
  if (static_cast<size_t>(n) == buffer.size()) return Status::FromErrno(ENAMETOOLONG);
  text->assign(buffer.data(), static_cast<size_t>(n));
  return Status::Ok();
}

int OpenRoot(bool absolute) { return ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC); }

}  // namespace

ReachedName::~ReachedName() { Reset(); }

ReachedName::ReachedName(ReachedName&& other) noexcept
    : dir_(std::exchange(other.dir_, -1)),
      object_(std::exchange(other.object_, -1)),
      leaf_(std::move(other.leaf_)),
      folder_(std::move(other.folder_)) {}

ReachedName& ReachedName::operator=(ReachedName&& other) noexcept {
  // Without this test, assigning an object to itself would close its own descriptors.
  if (this != &other) {
    Reset();
    dir_ = std::exchange(other.dir_, -1);
    object_ = std::exchange(other.object_, -1);
    leaf_ = std::move(other.leaf_);
    folder_ = std::move(other.folder_);
  }
  return *this;
}

void ReachedName::Reset() {
  if (dir_ >= 0) ::close(dir_);
  if (object_ >= 0) ::close(object_);
  dir_ = object_ = -1;
  leaf_.clear();
  folder_.clear();
}

int ReachedName::Open(int flags, unsigned mode) const {
  if (object_ >= 0) {
    // The system's own link to the file, which only the system can follow.
    const std::string name = "/proc/self/fd/" + std::to_string(object_);
    // O_NOFOLLOW is left out because this name is itself a link: for descriptor 7 it is
    // /proc/self/fd/7.
    return ::open(name.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode));
  }
  return ::openat(dir_, leaf_.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

// A descriptor opened with O_PATH can neither be read nor flushed, so the same folder is opened
// again through ".".
int ReachedName::OpenFolder() const { return ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

namespace {

// A link of /proc names a descriptor (a pipe, a socket, a folder): the
// system follows it. The walk goes on in `into`, a folder, or ends at
// `object`.
Status FollowDescriptorLink(int dir, const std::string& name, bool is_last, Owned* into, Owned* object) {
  Owned target(::openat(dir, name.c_str(), O_PATH | O_CLOEXEC));
  if (target.get() < 0) return Status::FromErrno(errno);
  struct stat st;
  if (::fstat(target.get(), &st) != 0) return Status::FromErrno(errno);
  if (S_ISDIR(st.st_mode)) {
    into->reset(target.release());
  } else if (!is_last) {
    return Status::FromErrno(ENOTDIR);
  } else {
    object->reset(target.release());
  }
  return Status::Ok();
}

}  // namespace

Status ReachName(const std::string& path, LastPart last, ReachedName* out) {
  *out = ReachedName();
  if (path.empty()) return Status::FromErrno(ENOENT);
  std::deque<std::string> parts;
  PutInFront(path, &parts);
  Owned dir(OpenRoot(path[0] == '/'));
  if (dir.get() < 0) return Status::FromErrno(errno);
  std::string folder = path[0] == '/' ? "/" : "";
  std::string leaf = ".";
  Owned object;
  int links = 0;
  while (!parts.empty()) {
    const std::string name = parts.front();
    parts.pop_front();
    const bool is_last = parts.empty();
    if (name == "..") {
      // The parent is asked of the folder really reached: after a link to /x/y, ".." leads to /x,
      // wherever the link stood.
      const int up = ::openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (up < 0) return Status::FromErrno(errno);
      dir.reset(up);
      folder = Join(folder, "..");
      continue;
    }
    // These flags open a link itself, so the type, the owner and the text looked at below are all
    // those of one object.
    Owned part(::openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (part.get() < 0) {
      const int err = errno;
      // This also ends the walk of a link whose target is missing: the leaf is then the target's
      // name, in the folder where it would be made.
      if (err == ENOENT && is_last) {
        leaf = name;
        break;
      }
      return Status::FromErrno(err);
    }
    struct stat st;
    if (::fstat(part.get(), &st) != 0) return Status::FromErrno(errno);
    if (S_ISLNK(st.st_mode) && !(is_last && last == LastPart::kAsIs)) {
      // The count covers the whole walk, links met inside other links' texts included: the 40th is
      // followed, the 41st fails.
      if (++links > kMaxLinks) return Status::FromErrno(ELOOP);
      struct stat folder_st;
      if (::fstat(dir.get(), &folder_st) != 0) return Status::FromErrno(errno);
      if (!MayFollow(folder_st, st)) return Status::Failed(Failure::kLinkNotFollowed, std::strerror(EACCES));
      std::string text;
      Status read = LinkText(part.get(), &text);
      if (!read.ok) return read;
      // In /proc a text that does not start with "/" may be no path at all, such as pipe:[123], so
      // walking it could find nothing.
      if (OnProc(dir.get()) && (text.empty() || text[0] != '/')) {
        Owned into;
        Status followed = FollowDescriptorLink(dir.get(), name, is_last, &into, &object);
        if (!followed.ok) return followed;
        if (object.get() >= 0) {
          leaf.clear();
          break;
        }
        dir.reset(into.release());
        folder = Join(folder, name);
        leaf = ".";
        continue;
      }
      if (text.empty()) return Status::FromErrno(ENOENT);
      // With c still to walk, a link to "a/b" makes the queue a, b, c. A relative text goes on
      // from the folder that holds the link, so dir stays as it is.
      PutInFront(text, &parts);
      if (text[0] == '/') {
        dir.reset(OpenRoot(true));
        if (dir.get() < 0) return Status::FromErrno(errno);
        folder = "/";
      }
      // A link to "." or "/" leaves the folder itself as what was named.
      leaf = ".";
      continue;
    }
    if (is_last) {
      leaf = name;
      break;
    }
    if (!S_ISDIR(st.st_mode)) return Status::FromErrno(ENOTDIR);
    dir.reset(part.release());
    folder = Join(folder, name);
    leaf = ".";
  }
  out->dir_ = dir.release();
  out->object_ = object.release();
  out->leaf_ = leaf;
  out->folder_ = folder;
  return Status::Ok();
}

Status ReachFolder(const std::string& path, int* dir) {
  *dir = -1;
  ReachedName reached;
  Status status = ReachName(path, LastPart::kFollow, &reached);
  if (!status.ok) return status;
  // ReachName leaves the leaf empty only for an object that is no folder. A missing last part does
  // pass ReachName, and fails in the openat below.
  if (reached.leaf().empty()) return Status::FromErrno(ENOTDIR);
  *dir = ::openat(reached.dir(), reached.leaf().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (*dir < 0) return Status::FromErrno(errno);
  return Status::Ok();
}

}  // namespace prask
