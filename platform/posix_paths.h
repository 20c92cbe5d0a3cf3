// Reaching a file by its name on POSIX, following symbolic links by the
// rule for links in shared folders (see FileSystem in platform/platform.h):
// the name is walked one part at a time from a folder held open, each link
// is checked before it is followed, and what is then opened is opened
// relative to the folder reached, without following anything more, so
// that a link put in place after the check is never followed.
#pragma once

#include <string>

#include "platform/platform.h"

namespace prask {

// Whether the last part of a name is followed when it is a symbolic link.
enum class LastPart {
  kFollow,  // the file a link leads to (to read, replace or create it)
  kAsIs,    // the name itself, a link or not (to remove it, or make it)
};

// A name reached: the folder it stands in, held open, and its last part.
class ReachedName {
 public:
  ReachedName() = default;
  ~ReachedName();
  ReachedName(ReachedName&& other) noexcept;
  ReachedName& operator=(ReachedName&& other) noexcept;
  ReachedName(const ReachedName&) = delete;
  ReachedName& operator=(const ReachedName&) = delete;

  // The folder, open as a path (O_PATH): for the *at calls.
  int dir() const { return dir_; }
  // The last part: no symbolic link when it was followed ("." when the
  // name is a folder reached as such). Empty when the name leads to a file
  // that the system's own links name (/dev/stdin on a pipe): see object().
  const std::string& leaf() const { return leaf_; }
  // For an empty leaf, the file itself, open as a path; else -1.
  int object() const { return object_; }
  // The folder as a name, for messages: "." for the current folder.
  std::string folder() const { return folder_.empty() ? "." : folder_; }

  // Opens what was reached with `flags` (and `mode` for a new file),
  // following no link: a link that took its place since fails (ELOOP).
  // Returns the descriptor, or -1 with errno set.
  int Open(int flags, unsigned mode = 0) const;
  // Opens the folder itself for reading (to list it, or flush it to disk).
  int OpenFolder() const;

 private:
  friend Status ReachName(const std::string& path, LastPart last, ReachedName* out);
  void Reset();

  int dir_ = -1;
  int object_ = -1;
  std::string leaf_;
  std::string folder_;
};

// Walks `path` (relative to the current folder, or absolute) and stores
// where it leads in *out. Every symbolic link on the way is followed,
// except with kAsIs its last part; a link that stands in a folder that is
// sticky and writable by others is followed only when it belongs to the
// user running prask (the effective user) or to the folder's owner, else
// the walk fails with kLinkNotFollowed ("Permission denied"). A last part
// that does not exist is no failure (it can be made); any other part that
// is missing or no folder fails as the system says, and so do more than 40
// links (ELOOP).
Status ReachName(const std::string& path, LastPart last, ReachedName* out);

// As ReachName, for a name that must be a folder: stores a descriptor of
// the folder itself (O_PATH) in *dir, to be closed by the caller.
Status ReachFolder(const std::string& path, int* dir);

}  // namespace prask
