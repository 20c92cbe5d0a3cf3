// The network client calls answered from the process token: the groups
// Windows itself counts the user in (local groups, domain groups, and the
// well-known ones such as Everyone), as GetTokenInformation(TokenGroups)
// lists them and LookupAccountSidW names them. There is one connection, to
// "the server" that the token is. A bindery object of type 2 is a group,
// found by its name or by DOMAIN\name, without regard to case; its
// GROUP_MEMBERS property is the login user alone, since the token tells the
// groups of this user only. The login name is the token user's account name.
// Groups that only deny access (an administrator's group in a token that
// User Account Control filtered) still count: the user is their member.
#include <cstring>
#include <string>
#include <vector>

#include "platform/nwclient.h"
#include "platform/win32.h"

namespace prask {
namespace {

constexpr NwConnHandle kConnection = 1;
constexpr uint16_t kConnectionNumber = 1;
constexpr NwObjectId kLoginId = 1;
constexpr NwObjectId kFirstGroupId = 0x100;

constexpr NwCode kInvalidConnection = 0x8801;
constexpr NwCode kNoSuchSegment = 0x89EC;
constexpr NwCode kNameTooLong = 0x89EF;
constexpr NwCode kNoSuchProperty = 0x89FB;
constexpr NwCode kNoSuchObject = 0x89FC;

constexpr char kMembersProperty[] = "GROUP_MEMBERS";

uint16_t Swapped(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }

bool EqualFolded(std::wstring_view a, std::wstring_view b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool EqualFolded(const char* a, const char* b) { return EqualFolded(WideOf(a), WideOf(b)); }

bool CopyName(const std::string& name, char* buffer, size_t size) {
  if (name.size() >= size) return false;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return true;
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

class Win32NwClient : public NwClient {
 public:
  NwCode NWCallsInit(void*, void*) override { return 0; }

  NwCode NWGetDefaultConnectionID(NwConnHandle* conn) override {
    *conn = kConnection;
    return 0;
  }

  NwCode NWGetConnectionNumber(NwConnHandle conn, uint16_t* number) override {
    if (conn != kConnection) return kInvalidConnection;
    *number = kConnectionNumber;
    return 0;
  }

  NwCode NWGetConnectionInformation(NwConnHandle conn, uint16_t number, char object_name[kNwNameSize],
                                    uint16_t* object_type, NwObjectId* object_id, uint8_t login_time[7]) override {
    if (conn != kConnection || number != kConnectionNumber) return kInvalidConnection;
    TokenFacts facts = ReadToken();
    if (!facts.has_user) return kNoSuchObject;
    // A name that does not fit is refused rather than cut: a cut name could
    // equal another user's.
    if (!CopyName(Utf8Of(facts.user.name), object_name, kNwNameSize)) return kNameTooLong;
    *object_type = SwapBytes(kNwUserType);
    *object_id = kLoginId;
    std::memset(login_time, 0, 7);
    return 0;
  }

  uint16_t SwapBytes(uint16_t value) override { return Swapped(value); }

  NwCode ScanObject(NwConnHandle conn, const char* search_name, uint16_t search_type, NwObjectId* object_id,
                    char object_name[kNwNameSize], uint16_t* object_type, uint8_t* has_properties,
                    uint8_t* object_flags, uint8_t* security) override {
    if (conn != kConnection) return kInvalidConnection;
    if (search_type != SwapBytes(kNwGroupType)) return kNoSuchObject;
    if (*object_id == kNwScanStart) {
      StartScan(search_name);
    } else {
      size_t i = 0;
      while (i < scan_.size() && scan_[i].id != *object_id) ++i;
      if (i == scan_.size()) return kNoSuchObject;
      next_ = i + 1;
    }
    if (next_ >= scan_.size()) return kNoSuchObject;
    const GroupObject& group = scan_[next_++];
    CopyName(group.name, object_name, kNwNameSize);  // fits: longer names are never found
    *object_id = group.id;
    *object_type = SwapBytes(kNwGroupType);
    *has_properties = 1;
    *object_flags = 0;
    *security = 0x31;
    return 0;
  }

  NwCode ScanProperty(NwConnHandle conn, const char* object_name, uint16_t object_type, const char* search_property,
                      uint32_t* iterator, char property_name[kNwPropertyNameSize], uint8_t* property_flags,
                      uint8_t* security, uint8_t* value_available, uint8_t* more_properties) override {
    if (conn != kConnection) return kInvalidConnection;
    if (FindGroup(object_name, object_type) == nullptr) return kNoSuchObject;
    if (!EqualFolded(kMembersProperty, search_property) || *iterator != kNwScanStart) return kNoSuchProperty;
    *iterator = 1;
    std::memcpy(property_name, kMembersProperty, sizeof kMembersProperty);
    *property_flags = kNwPropertySet;
    *security = 0x31;
    *value_available = 1;
    *more_properties = 0;
    return 0;
  }

  NwCode ReadPropertyValue(NwConnHandle conn, const char* object_name, uint16_t object_type, const char* property_name,
                           uint32_t segment, uint8_t value[kNwSegmentSize], uint8_t* more_segments,
                           uint8_t* property_flags) override {
    if (conn != kConnection) return kInvalidConnection;
    if (FindGroup(object_name, object_type) == nullptr) return kNoSuchObject;
    if (!EqualFolded(kMembersProperty, property_name)) return kNoSuchProperty;
    if (segment != 1) return kNoSuchSegment;
    std::memset(value, 0, kNwSegmentSize);
    const NwObjectId id = kLoginId;
    std::memcpy(value, &id, sizeof id);
    *more_segments = 0;
    *property_flags = kNwPropertySet;
    return 0;
  }

  NwCode NWGetObjectName(NwConnHandle conn, NwObjectId object_id, char object_name[kNwNameSize],
                         uint16_t* object_type) override {
    if (conn != kConnection) return kInvalidConnection;
    if (object_id != kLoginId) return kNoSuchObject;
    TokenFacts facts = ReadToken();
    if (!facts.has_user) return kNoSuchObject;
    if (!CopyName(Utf8Of(facts.user.name), object_name, kNwNameSize)) return kNameTooLong;
    *object_type = SwapBytes(kNwUserType);
    return 0;
  }

 private:
  struct GroupObject {
    std::string name;  // as Windows spells it
    NwObjectId id = 0;
  };

  // The token's groups named `search_name`, in the token's order.
  void StartScan(const char* search_name) {
    scan_.clear();
    next_ = 0;
    const std::wstring wanted = WideOf(search_name);
    const std::vector<Account> groups = ReadToken().groups;
    for (size_t i = 0; i < groups.size(); ++i) {
      const Account& group = groups[i];
      const std::string name = Utf8Of(group.name);
      if (name.size() >= kNwNameSize) continue;
      if (EqualFolded(group.name, wanted) ||
          (!group.domain.empty() && EqualFolded(group.domain + L"\\" + group.name, wanted))) {
        scan_.push_back(GroupObject{name, kFirstGroupId + static_cast<NwObjectId>(i)});
      }
    }
  }

  // Only a group the current scan found has properties to read.
  const GroupObject* FindGroup(const char* object_name, uint16_t object_type) const {
    if (object_type != Swapped(kNwGroupType)) return nullptr;
    for (const GroupObject& group : scan_) {
      if (group.name == object_name) return &group;
    }
    return nullptr;
  }

  std::vector<GroupObject> scan_;
  size_t next_ = 0;  // index in scan_ of the object the next ScanObject returns
};

}  // namespace

NwClient* Win32NwClientInstance() {
  static Win32NwClient client;
  return &client;
}

}  // namespace prask
