// The network client calls answered from the system's user and group
// database (getpwuid, getpwnam, getgrent: local files, LDAP or whatever the
// system is configured to use). There is one connection, to "the server"
// that the database is. A bindery object of type 2 is a group, found by name
// without regard to ASCII case; its GROUP_MEMBERS property is a set of user
// IDs: the listed members in the database's order, then the login user when
// the group is that user's primary group.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/nwclient.h"
#include "platform/posix.h"

namespace prask {
namespace {

constexpr NwConnHandle kConnection = 1;
constexpr uint16_t kConnectionNumber = 1;

constexpr NwCode kInvalidConnection = 0x8801;
constexpr NwCode kNoSuchSegment = 0x89EC;
constexpr NwCode kNameTooLong = 0x89EF;
constexpr NwCode kNoSuchProperty = 0x89FB;
constexpr NwCode kNoSuchObject = 0x89FC;

constexpr char kMembersProperty[] = "GROUP_MEMBERS";

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualFolded(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Copies `name` into a name buffer; false (buffer untouched) when it does not fit.
bool CopyName(const std::string& name, char* buffer, size_t size) {
  if (name.size() >= size) return false;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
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

struct LoginUser {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<LoginUser> ReadLoginUser() {
  struct passwd* pw = ::getpwuid(::getuid());
  if (pw == nullptr || pw->pw_name == nullptr) return std::nullopt;
  return LoginUser{pw->pw_name, pw->pw_uid, pw->pw_gid};
}

class PosixNwClient : public NwClient {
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
    std::optional<LoginUser> login = ReadLoginUser();
    if (!login) return kNoSuchObject;
    // A name that does not fit is refused rather than cut: a cut name could
    // equal another user's.
    if (!CopyName(login->name, object_name, kNwNameSize)) return kNameTooLong;
    *object_type = SwapBytes(kNwUserType);
    *object_id = IdOfUser(login->uid);
    std::memset(login_time, 0, 7);
    return 0;
  }

  uint16_t SwapBytes(uint16_t value) override { return static_cast<uint16_t>((value << 8) | (value >> 8)); }

  NwCode ScanObject(NwConnHandle conn, const char* search_name, uint16_t search_type, NwObjectId* object_id,
                    char object_name[kNwNameSize], uint16_t* object_type, uint8_t* has_properties,
                    uint8_t* object_flags, uint8_t* security) override {
    if (conn != kConnection) return kInvalidConnection;
    if (search_type != SwapBytes(kNwGroupType)) return kNoSuchObject;
    if (*object_id == kNwScanStart) {
      StartScan(search_name);
    } else if (!(next_ > 0 && next_ <= scan_.size() && scan_[next_ - 1].id == *object_id)) {
      // Not where the last call left off: go on after the object with that ID.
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
    const GroupObject* group = FindGroup(object_name, object_type);
    if (group == nullptr) return kNoSuchObject;
    if (!EqualFolded(kMembersProperty, search_property) || *iterator != kNwScanStart) return kNoSuchProperty;
    *iterator = 1;
    std::memcpy(property_name, kMembersProperty, sizeof kMembersProperty);
    *property_flags = kNwPropertySet;
    *security = 0x31;
    *value_available = group->members.empty() ? 0 : 1;
    *more_properties = 0;
    return 0;
  }

  NwCode ReadPropertyValue(NwConnHandle conn, const char* object_name, uint16_t object_type, const char* property_name,
                           uint32_t segment, uint8_t value[kNwSegmentSize], uint8_t* more_segments,
                           uint8_t* property_flags) override {
    if (conn != kConnection) return kInvalidConnection;
    const GroupObject* group = FindGroup(object_name, object_type);
    if (group == nullptr) return kNoSuchObject;
    if (!EqualFolded(kMembersProperty, property_name)) return kNoSuchProperty;
    if (segment == 0) return kNoSuchSegment;
    size_t first = static_cast<size_t>(segment - 1) * kNwIdsPerSegment;
    if (first >= group->members.size() && segment != 1) return kNoSuchSegment;
    std::memset(value, 0, kNwSegmentSize);
    for (size_t i = 0; i < kNwIdsPerSegment && first + i < group->members.size(); ++i) {
      NwObjectId id = group->members[first + i];
      std::memcpy(value + i * sizeof id, &id, sizeof id);
    }
    *more_segments = first + kNwIdsPerSegment < group->members.size() ? 1 : 0;
    *property_flags = kNwPropertySet;
    return 0;
  }

  NwCode NWGetObjectName(NwConnHandle conn, NwObjectId object_id, char object_name[kNwNameSize],
                         uint16_t* object_type) override {
    if (conn != kConnection) return kInvalidConnection;
    uid_t uid = static_cast<uid_t>(object_id);
    auto alias = aliases_.find(object_id);
    if (alias != aliases_.end()) {
      if (!alias->second) return kNoSuchObject;  // a listed member without a user entry
      uid = *alias->second;
    }
    struct passwd* pw = ::getpwuid(uid);
    if (pw == nullptr || pw->pw_name == nullptr) return kNoSuchObject;
    if (!CopyName(pw->pw_name, object_name, kNwNameSize)) return kNameTooLong;
    *object_type = SwapBytes(kNwUserType);
    return 0;
  }

 private:
  struct GroupObject {
    std::string name;
    NwObjectId id = 0;
    std::vector<NwObjectId> members;
  };

  // The groups named `search_name` (without regard to case), with their
  // member sets, in the database's order.
  void StartScan(const char* search_name) {
    scan_.clear();
    next_ = 0;
    std::vector<GroupEntry> groups = ReadGroups();
    std::optional<LoginUser> login = ReadLoginUser();
    for (const GroupEntry& entry : groups) {
      if (entry.name.size() >= kNwNameSize || !EqualFolded(entry.name, search_name)) continue;
      scan_.push_back(MakeObject(entry, login));
    }
  }

  GroupObject MakeObject(const GroupEntry& entry, const std::optional<LoginUser>& login) {
    GroupObject group;
    group.name = entry.name;
    group.id = static_cast<NwObjectId>(entry.gid);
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

  // The object with exactly this name: the one the current scan found, else
  // the first group of the database so spelled.
  const GroupObject* FindGroup(const char* object_name, uint16_t object_type) {
    if (object_type != SwapBytes(kNwGroupType)) return nullptr;
    if (next_ > 0 && next_ <= scan_.size() && scan_[next_ - 1].name == object_name) return &scan_[next_ - 1];
    for (const GroupObject& group : scan_) {
      if (group.name == object_name) return &group;
    }
    for (const GroupEntry& entry : ReadGroups()) {
      if (entry.name == object_name) {
        lookup_ = MakeObject(entry, ReadLoginUser());
        return &lookup_;
      }
    }
    return nullptr;
  }

  // A user's object ID is the user ID, except for uid 0: an ID of 0 marks an
  // empty entry of a set, so root gets a stand-in ID.
  NwObjectId IdOfUser(uid_t uid) {
    if (uid != 0) return static_cast<NwObjectId>(uid);
    if (root_id_ == 0) root_id_ = NewAlias(uid);
    return root_id_;
  }

  // An ID whose name cannot be read, one per listed name without a user entry.
  NwObjectId UnreadableId(const std::string& member) {
    auto known = unreadable_.find(member);
    if (known != unreadable_.end()) return known->second;
    NwObjectId id = NewAlias(std::nullopt);
    unreadable_[member] = id;
    return id;
  }

  // Stand-in IDs come from the top of the range, skipping any that a real
  // user has.
  NwObjectId NewAlias(std::optional<uid_t> uid) {
    while (next_alias_ != 0 &&
           (aliases_.count(next_alias_) != 0 || ::getpwuid(static_cast<uid_t>(next_alias_)) != nullptr)) {
      --next_alias_;
    }
    NwObjectId id = next_alias_--;
    aliases_[id] = uid;
    return id;
  }

  std::vector<GroupObject> scan_;
  size_t next_ = 0;  // index in scan_ of the object the next ScanObject returns
  GroupObject lookup_;
  std::map<NwObjectId, std::optional<uid_t>> aliases_;
  std::map<std::string, NwObjectId> unreadable_;
  NwObjectId root_id_ = 0;
  NwObjectId next_alias_ = 0xFFFFFFFE;
};

}  // namespace

NwClient* PosixNwClientInstance() {
  static PosixNwClient client;
  return &client;
}

}  // namespace prask
