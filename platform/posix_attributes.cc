#include "platform/posix_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace prask {
namespace {

constexpr char kAccessList[] = "system.posix_acl_access";

// The names of the extended attributes of `fd`; none where the file
// system has none.
std::vector<std::string> AttributeNames(int fd) {
  std::vector<std::string> names;
  if (fd < 0) return names;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size <= 0) return names;
    std::vector<char> list(static_cast<size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // grew in between
    if (got < 0) return names;
    for (size_t at = 0; at < static_cast<size_t>(got);) {
      const std::string name(list.data() + at);
      at += name.size() + 1;
      if (!name.empty()) names.push_back(name);
    }
    return names;
  }
}

// The value of attribute `name` of `fd`; false when this user cannot read it.
bool AttributeValue(int fd, const std::string& name, std::string* value) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value->resize(static_cast<size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value->empty() ? nullptr : &(*value)[0], value->size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return false;
    value->resize(static_cast<size_t>(got));
    return true;
  }
}

// The permissions the group owner has through an access list (its
// group-owner entry within the mask), as mode bits 070; none when the
// list cannot be read.
mode_t GroupOwnerThroughList(const std::string& list) {
  // A version word, then entries of a 16-bit tag, 16-bit permissions and a
  // 32-bit id, little-endian.
  constexpr uint16_t kGroupOwner = 0x04;
  constexpr uint16_t kMask = 0x10;
  constexpr size_t kHead = 4;
  constexpr size_t kEntry = 8;
  unsigned group = 0;
  unsigned mask = 7;
  for (size_t at = kHead; at + kEntry <= list.size(); at += kEntry) {
    const auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(list[at + i])); };
    const unsigned tag = byte(0) | byte(1) << 8;
    const unsigned permissions = (byte(2) | byte(3) << 8) & 7;
    if (tag == kGroupOwner) group = permissions;
    if (tag == kMask) mask = permissions;
  }
  return static_cast<mode_t>((group & mask) << 3);
}

}  // namespace

Status KeepWhatTheOldFileHas(int old_fd, const struct stat& old, int fresh, NotKept* not_kept) {
  struct stat now;
  if (::fstat(fresh, &now) != 0) return Status::FromErrno(errno);
  if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    if (::fchown(fresh, old.st_uid, old.st_gid) != 0) {
      // The group at least, where this user belongs to it.
      const int kept_group = ::fchown(fresh, static_cast<uid_t>(-1), old.st_gid);
      (void)kept_group;
      not_kept->owner = true;
    }
  }

  const std::vector<std::string> old_names = AttributeNames(old_fd);
  // What the new file got from its folder (an access list made from the
  // folder's default one) is not the old file's.
  for (const std::string& name : AttributeNames(fresh)) {
    if (std::find(old_names.begin(), old_names.end(), name) == old_names.end() &&
        ::fremovexattr(fresh, name.c_str()) != 0 && name == kAccessList) {
      not_kept->attributes = true;
    }
  }
  bool list_lost = false;
  std::string list;
  for (const std::string& name : old_names) {
    std::string value;
    if (!AttributeValue(old_fd, name, &value)) continue;  // not this user's to read
    if (name == kAccessList) list = value;
    if (::fsetxattr(fresh, name.c_str(), value.data(), value.size(), 0) != 0) {
      not_kept->attributes = true;
      if (name == kAccessList) list_lost = true;
    }
  }

  mode_t mode = old.st_mode & 07777;
  // Without its access list the group bits would give the group owner the
  // list's mask: it gets its own entry's permissions instead.
  if (list_lost) mode = (mode & ~static_cast<mode_t>(070)) | GroupOwnerThroughList(list);
  if (::fchmod(fresh, mode) != 0) return Status::FromErrno(errno);
  return Status::Ok();
}

}  // namespace prask
