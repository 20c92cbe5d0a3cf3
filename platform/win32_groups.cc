// The group directory of the process token: the groups Windows itself
// counts the user in (local groups, domain groups, and the well-known ones
// such as Everyone), as GetTokenInformation(TokenGroups) lists them and
// LookupAccountSidW names them. A group is found by its name or by
// DOMAIN\name, without regard to case; its one member is the login user,
// since the token tells the groups of this user only. The login user is the
// token user's account name. Groups that only deny access (an
// administrator's group in a token that User Account Control filtered)
// still count: the user is their member.
#include <string>
#include <vector>

#include "platform/win32.h"

namespace prask {
namespace {

constexpr GroupDirectory::Id kLoginId = 1;
constexpr GroupDirectory::Id kFirstGroupId = 0x100;

bool EqualFolded(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

struct Account {
  std::wstring name;
  std::wstring domain;
};

bool NameOf(PSID sid, Account* account) {
  wchar_t name[256];
  wchar_t domain[256];
  DWORD name_size = 256, domain_size = 256;
  SID_NAME_USE use;
  if (!::LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) return false;
  account->name.assign(name, name_size);
  account->domain.assign(domain, domain_size);
  return true;
}

// What the token of this process says: its user and its groups.
struct TokenFacts {
  bool has_user = false;
  Account user;
  std::vector<Account> groups;
};

std::vector<char> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what) {
  DWORD size = 0;
  ::GetTokenInformation(token, what, nullptr, 0, &size);
  std::vector<char> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, what, buffer.data(), size, &size)) buffer.clear();
  return buffer;
}

TokenFacts ReadToken() {
  TokenFacts facts;
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return facts;
  std::vector<char> user = TokenInformation(token, TokenUser);
  if (!user.empty()) facts.has_user = NameOf(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &facts.user);
  std::vector<char> groups = TokenInformation(token, TokenGroups);
  if (!groups.empty()) {
    const auto* list = reinterpret_cast<TOKEN_GROUPS*>(groups.data());
    for (DWORD i = 0; i < list->GroupCount; ++i) {
      const DWORD attributes = list->Groups[i].Attributes;
      // The logon session and the integrity level are no groups one is a
      // member of.
      if ((attributes & (SE_GROUP_LOGON_ID | SE_GROUP_INTEGRITY)) != 0) continue;
      Account group;
      if (NameOf(list->Groups[i].Sid, &group)) facts.groups.push_back(group);
    }
  }
  ::CloseHandle(token);
  return facts;
}

class Win32GroupDirectory : public GroupDirectory {
 public:
  bool LoginUser(std::string* name, Id* id) override {
    TokenFacts facts = ReadToken();
    if (!facts.has_user) return false;
    *name = Utf8Of(facts.user.name);
    *id = kLoginId;
    return true;
  }

  // The token's groups named `search_name`, in the token's order; the login
  // user is the one member of each.
  std::vector<Group> GroupsNamed(const std::string& search_name) override {
    std::vector<Group> found;
    const std::wstring wanted = WideOf(search_name);
    const std::vector<Account> groups = ReadToken().groups;
    for (size_t i = 0; i < groups.size(); ++i) {
      const Account& group = groups[i];
      if (EqualFolded(group.name, wanted) ||
          (!group.domain.empty() && EqualFolded(group.domain + L"\\" + group.name, wanted))) {
        found.push_back(Group{Utf8Of(group.name), kFirstGroupId + static_cast<Id>(i), {kLoginId}});
      }
    }
    return found;
  }

  bool UserName(Id id, std::string* name) override {
    if (id != kLoginId) return false;
    TokenFacts facts = ReadToken();
    if (!facts.has_user) return false;
    *name = Utf8Of(facts.user.name);
    return true;
  }
};

}  // namespace

GroupDirectory* Win32GroupDirectoryInstance() {
  static Win32GroupDirectory directory;
  return &directory;
}

}  // namespace prask
