// An in-memory group directory for the tests and the fuzz targets: a login
// user, groups with their member IDs, and user names by ID. A search finds
// the groups whose name equals it without regard to ASCII case, in the
// order of `groups`; GroupSpelled finds the first one spelled exactly so.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace prask {

class FakeGroupDirectory : public GroupDirectory {
 public:
  std::string login = "FRED";  // empty: the system names no login user
  Id login_id = 0x42;
  std::vector<Group> groups;
  std::map<Id, std::string> names;  // UserName; other IDs have none

  // The names GroupsNamed was asked for, in order.
  std::vector<std::string> searched;

  bool LoginUser(std::string* name, Id* id) override;
  std::vector<Group> GroupsNamed(const std::string& name) override;
  std::optional<Group> GroupSpelled(const std::string& name) override;
  bool UserName(Id id, std::string* name) override;
};

// A platform that differs from the current one only in its group directory.
inline Platform WithGroups(GroupDirectory* groups) {
  Platform p = Sys();
  p.groups = groups;
  return p;
}

}  // namespace prask
