// The group directory of the system's user and group database (getpwuid,
// getpwnam, getgrent: local files, LDAP or whatever the system is
// configured to use). The login user is the user of the process's real user
// ID. A group is found by name without regard to ASCII case; its members are
// the listed ones in the database's order, then the login user when the
// group is that user's primary group.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix.h"

namespace prask {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualAsciiFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

struct GroupEntry {
  std::string name;  // as the database spells it
  gid_t gid = 0;
  std::vector<std::string> listed;  // member user names
};

std::vector<GroupEntry> ReadGroups() {
  std::vector<GroupEntry> groups;
  ::setgrent();
  while (struct group* g = ::getgrent()) {
    GroupEntry entry;
    entry.name = g->gr_name != nullptr ? g->gr_name : "";
    entry.gid = g->gr_gid;
    for (char** m = g->gr_mem; m != nullptr && *m != nullptr; ++m) entry.listed.push_back(*m);
    groups.push_back(std::move(entry));
  }
  ::endgrent();
  return groups;
}

struct LoginEntry {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<LoginEntry> ReadLoginUser() {
  struct passwd* pw = ::getpwuid(::getuid());
  if (pw == nullptr || pw->pw_name == nullptr) return std::nullopt;
  return LoginEntry{pw->pw_name, pw->pw_uid, pw->pw_gid};
}

class PosixGroupDirectory : public GroupDirectory {
 public:
  bool LoginUser(std::string* name, Id* id) override {
    std::optional<LoginEntry> login = ReadLoginUser();
    if (!login) return false;
    *name = login->name;
    *id = IdOfUser(login->uid);
    return true;
  }

  // The groups named `search_name` (without regard to case), with their
  // member sets, in the database's order.
  std::vector<Group> GroupsNamed(const std::string& search_name) override {
    std::vector<Group> found;
    std::vector<GroupEntry> groups = ReadGroups();
    std::optional<LoginEntry> login = ReadLoginUser();
    for (const GroupEntry& entry : groups) {
      if (!EqualAsciiFolded(entry.name, search_name)) continue;
      found.push_back(MakeGroup(entry, login));
    }
    return found;
  }

  // The first group of the database so spelled.
  std::optional<Group> GroupSpelled(const std::string& name) override {
    for (const GroupEntry& entry : ReadGroups()) {
      if (entry.name == name) return MakeGroup(entry, ReadLoginUser());
    }
    return std::nullopt;
  }

  bool UserName(Id id, std::string* name) override {
    uid_t uid = static_cast<uid_t>(id);
    auto alias = aliases_.find(id);
    if (alias != aliases_.end()) {
      if (!alias->second) return false;  // a listed member without a user entry
      uid = *alias->second;
    }
    struct passwd* pw = ::getpwuid(uid);
    if (pw == nullptr || pw->pw_name == nullptr) return false;
    *name = pw->pw_name;
    return true;
  }

 private:
  Group MakeGroup(const GroupEntry& entry, const std::optional<LoginEntry>& login) {
    Group group;
    group.name = entry.name;
    group.id = static_cast<Id>(entry.gid);
    bool login_listed = false;
    for (const std::string& member : entry.listed) {
      struct passwd* pw = ::getpwnam(member.c_str());
      if (pw == nullptr) {
        group.members.push_back(UnreadableId(member));
        continue;
      }
      if (login && pw->pw_uid == login->uid) login_listed = true;
      group.members.push_back(IdOfUser(pw->pw_uid));
    }
    if (login && !login_listed && login->gid == entry.gid) group.members.push_back(IdOfUser(login->uid));
    return group;
  }

  // A user's ID is the user ID, except for uid 0: a directory's IDs are
  // never 0, so root gets a stand-in ID.
  Id IdOfUser(uid_t uid) {
    if (uid != 0) return static_cast<Id>(uid);
    if (root_id_ == 0) root_id_ = NewAlias(uid);
    return root_id_;
  }

  // An ID whose name cannot be read, one per listed name without a user entry.
  Id UnreadableId(const std::string& member) {
    auto known = unreadable_.find(member);
    if (known != unreadable_.end()) return known->second;
    Id id = NewAlias(std::nullopt);
    unreadable_[member] = id;
    return id;
  }

  // Stand-in IDs come from the top of the range, skipping any that a real
  // user has.
  Id NewAlias(std::optional<uid_t> uid) {
    while (next_alias_ != 0 &&
           (aliases_.count(next_alias_) != 0 || ::getpwuid(static_cast<uid_t>(next_alias_)) != nullptr)) {
      --next_alias_;
    }
    Id id = next_alias_--;
    aliases_[id] = uid;
    return id;
  }

  std::map<Id, std::optional<uid_t>> aliases_;
  std::map<std::string, Id> unreadable_;
  Id root_id_ = 0;
  Id next_alias_ = 0xFFFFFFFE;
};

}  // namespace

GroupDirectory* PosixGroupDirectoryInstance() {
  static PosixGroupDirectory directory;
  return &directory;
}

}  // namespace prask
