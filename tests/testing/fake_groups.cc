/*
 * Answers each query from the current contents of the public fields, so changes made between calls
 * take effect at once.
 */
#include "tests/testing/fake_groups.h"

#include "src/base/text.h"

namespace prask {

bool FakeGroupDirectory::LoginUser(std::string* name, Id* id) {
  if (login.empty()) return false;
  *name = login;
  *id = login_id;
  return true;
}

std::vector<GroupDirectory::Group> FakeGroupDirectory::GroupsNamed(const std::string& name) {
  // Recorded before matching, so names that find nothing are listed too; GroupSpelled records
  // nothing.
  searched.push_back(name);
  std::vector<Group> found;
  for (const Group& group : groups) {
    if (EqualUpper(group.name, name)) found.push_back(group);
  }
  return found;
}

std::optional<GroupDirectory::Group> FakeGroupDirectory::GroupSpelled(const std::string& name) {
  for (const Group& group : groups) {
    if (group.name == name) return group;
  }
  return std::nullopt;
}

bool FakeGroupDirectory::UserName(Id id, std::string* name) {
  auto found = names.find(id);
  // As in LoginUser, a false return leaves the output untouched.
  if (found == names.end()) return false;
  *name = found->second;
  return true;
}

}  // namespace prask
