/*
 * Answers NetWare bindery calls from directory_, as if one connection with one logged-in user
 * existed. The calls begin with Fault, whose nonzero code is returned in place of the real answer,
 * and then check the connection and object. ScanObject takes a snapshot of the matching groups in
 * scan_ and walks it through next_; ScanProperty and ReadPropertyValue find their group through
 * FindGroup, which prefers that snapshot, so they work best after a scan but do not need one.
 * Object types cross this interface with their bytes swapped.
 */
#include "src/conditions/bindery.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "src/base/text.h"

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
constexpr uint8_t kSecurity = 0x31;

// Strictly less, because the buffer of kNwNameSize bytes must also hold the ending NUL.
bool FitsName(const std::string& name) { return name.size() < kNwNameSize; }

// Copies `name` into a name buffer; false (buffer untouched) when it does not fit.
bool CopyName(const std::string& name, char* buffer) {
  if (!FitsName(name)) return false;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return true;
}

// Lower-case digits without a prefix: 26 gives "1a". Used for the argument texts handed to Fault.
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

}  // namespace

const char* BinderyCallName(BinderyCall call) {
  switch (call) {
    case BinderyCall::kCallsInit:
      return "NWCallsInit";
    case BinderyCall::kGetDefaultConnectionId:
      return "NWGetDefaultConnectionID";
    case BinderyCall::kGetConnectionNumber:
      return "NWGetConnectionNumber";
    case BinderyCall::kGetConnectionInformation:
      return "NWGetConnectionInformation";
    case BinderyCall::kScanObject:
      return "ScanObject";
    case BinderyCall::kScanProperty:
      return "ScanProperty";
    case BinderyCall::kReadPropertyValue:
      return "ReadPropertyValue";
    case BinderyCall::kGetObjectName:
      return "NWGetObjectName";
  }
  return "?";
}

NwCode Bindery::NWCallsInit(void* reserved1, void* reserved2) {
  // The arguments are passed as a function that builds their text, so Fault decides whether that
  // text is made. The other calls do the same.
  return Fault(BinderyCall::kCallsInit,
               [&] { return std::string(reserved1 == nullptr && reserved2 == nullptr ? "null" : "set"); });
}

NwCode Bindery::NWGetDefaultConnectionID(NwConnHandle* conn) {
  if (NwCode rc = Fault(BinderyCall::kGetDefaultConnectionId, [] { return std::string(); })) return rc;
  *conn = kConnection;
  return 0;
}

NwCode Bindery::NWGetConnectionNumber(NwConnHandle conn, uint16_t* number) {
  if (NwCode rc = Fault(BinderyCall::kGetConnectionNumber, [&] { return Hex(conn); })) return rc;
  if (conn != kConnection) return kInvalidConnection;
  *number = kConnectionNumber;
  return 0;
}

NwCode Bindery::NWGetConnectionInformation(NwConnHandle conn, uint16_t number, char object_name[kNwNameSize],
                                           uint16_t* object_type, NwObjectId* object_id, uint8_t login_time[7]) {
  if (NwCode rc = Fault(BinderyCall::kGetConnectionInformation, [&] { return Hex(conn) + " " + Hex(number); })) {
    return rc;
  }
  if (conn != kConnection || number != kConnectionNumber) return kInvalidConnection;
  std::string name;
  NwObjectId id = 0;
  // No known login user is reported as a missing object, with the output arguments untouched.
  if (!directory_.LoginUser(&name, &id)) return kNoSuchObject;
  // A cut name could equal another user's.
  if (!CopyName(name, object_name)) return kNameTooLong;
  *object_type = SwapBytes(kNwUserType);
  *object_id = id;
  std::memset(login_time, 0, 7);
  return 0;
}

NwCode Bindery::ScanObject(NwConnHandle conn, const char* search_name, uint16_t search_type, NwObjectId* object_id,
                           char object_name[kNwNameSize], uint16_t* object_type, uint8_t* has_properties,
                           uint8_t* object_flags, uint8_t* security) {
  if (NwCode rc = Fault(BinderyCall::kScanObject, [&] {
        return Hex(conn) + " " + search_name + " " + Hex(search_type) + " " + Hex(*object_id);
      })) {
    return rc;
  }
  if (conn != kConnection) return kInvalidConnection;
  // search_type arrives swapped, so the constant is swapped for the comparison. Only groups can be
  // scanned.
  if (search_type != SwapBytes(kNwGroupType)) return kNoSuchObject;
  // A scan starts with kNwScanStart and goes on with the ID returned last. With groups A and B,
  // the start returns A and sets next_ to 1; A's ID returns B and sets it to 2; B's ID finds
  // nothing left and gets kNoSuchObject. Directory changes during the walk do not show, as it
  // stays on the snapshot.
  if (*object_id == kNwScanStart) {
    scan_.clear();
    for (Group& group : directory_.GroupsNamed(search_name)) {
      // Names too long for the caller's buffer are left out here, so the CopyName below cannot
      // fail and its result needs no check.
      if (FitsName(group.name)) scan_.push_back(std::move(group));
    }
    next_ = 0;
  } else if (!(next_ > 0 && next_ <= scan_.size() && scan_[next_ - 1].id == *object_id)) {
    // Not where the last call left off: go on after the object with that ID.
    size_t i = 0;
    while (i < scan_.size() && scan_[i].id != *object_id) ++i;
    // An ID that is not in the snapshot, or any ID when no scan was started, ends the scan.
    if (i == scan_.size()) return kNoSuchObject;
    next_ = i + 1;
  }
  if (next_ >= scan_.size()) return kNoSuchObject;
  // next_ ends up one past the returned group, which is how the next call and FindGroup recognise
  // the group returned last.
  const Group& group = scan_[next_++];
  CopyName(group.name, object_name);
  uint16_t type = kNwGroupType;
  uint8_t properties = 1;
  // The hook may change the type and the property flag before they are stored. It sees the type
  // unswapped; the swap follows.
  if (faults_ != nullptr) faults_->ObjectFound(&type, &properties);
  *object_id = group.id;
  *object_type = SwapBytes(type);
  *has_properties = properties;
  *object_flags = 0;
  *security = kSecurity;
  return 0;
}

NwCode Bindery::ScanProperty(NwConnHandle conn, const char* object_name, uint16_t object_type,
                             const char* search_property, uint32_t* iterator, char property_name[kNwPropertyNameSize],
                             uint8_t* property_flags, uint8_t* security, uint8_t* value_available,
                             uint8_t* more_properties) {
  if (NwCode rc = Fault(BinderyCall::kScanProperty, [&] {
        return Hex(conn) + " " + object_name + " " + Hex(object_type) + " " + search_property + " " + Hex(*iterator);
      })) {
    return rc;
  }
  if (conn != kConnection) return kInvalidConnection;
  const Group* group = FindGroup(object_name, object_type);
  if (group == nullptr) return kNoSuchObject;
  // A group has this one property, matched whole and in any case of letters. An iterator other
  // than kNwScanStart asks for a further property, and there is none.
  if (!EqualUpper(kMembersProperty, search_property) || *iterator != kNwScanStart) return kNoSuchProperty;
  *iterator = 1;
  // sizeof counts the ending NUL, so 14 bytes are copied.
  std::memcpy(property_name, kMembersProperty, sizeof kMembersProperty);
  *property_flags = kNwPropertySet;
  *security = kSecurity;
  *value_available = group->members.empty() ? 0 : 1;
  *more_properties = 0;
  return 0;
}

NwCode Bindery::ReadPropertyValue(NwConnHandle conn, const char* object_name, uint16_t object_type,
                                  const char* property_name, uint32_t segment, uint8_t value[kNwSegmentSize],
                                  uint8_t* more_segments, uint8_t* property_flags) {
  if (NwCode rc = Fault(BinderyCall::kReadPropertyValue, [&] {
        return Hex(conn) + " " + object_name + " " + Hex(object_type) + " " + property_name + " " +
               std::to_string(segment);
      })) {
    return rc;
  }
  if (conn != kConnection) return kInvalidConnection;
  const Group* group = FindGroup(object_name, object_type);
  if (group == nullptr) return kNoSuchObject;
  if (!EqualUpper(kMembersProperty, property_name)) return kNoSuchProperty;
  if (segment == 0) return kNoSuchSegment;
  // Segments count from 1: segment 1 begins at member 0, segment 2 at member kNwIdsPerSegment.
  // Zero is refused above, as the subtraction would wrap around.
  size_t first = static_cast<size_t>(segment - 1) * kNwIdsPerSegment;
  // Segment 1 of an empty group still succeeds and gives only zeros; any later segment must hold
  // at least one member.
  if (first >= group->members.size() && segment != 1) return kNoSuchSegment;
  // Clears the slots after the last member, so a partly filled segment carries no old bytes of the
  // caller's buffer.
  std::memset(value, 0, kNwSegmentSize);
  for (size_t i = 0; i < kNwIdsPerSegment && first + i < group->members.size(); ++i) {
    NwObjectId id = group->members[first + i];
    // Copied bytewise, since value is a byte buffer with no alignment promised for an ID. The ID
    // keeps the byte order it has in members.
    std::memcpy(value + i * sizeof id, &id, sizeof id);
  }
  *more_segments = first + kNwIdsPerSegment < group->members.size() ? 1 : 0;
  *property_flags = kNwPropertySet;
  // Runs after the flags are stored, so that what the hook writes there is what the caller gets.
  if (faults_ != nullptr) faults_->SegmentRead(property_flags);
  return 0;
}

NwCode Bindery::NWGetObjectName(NwConnHandle conn, NwObjectId object_id, char object_name[kNwNameSize],
                                uint16_t* object_type) {
  if (NwCode rc = Fault(BinderyCall::kGetObjectName, [&] { return Hex(conn) + " " + Hex(object_id); })) return rc;
  if (conn != kConnection) return kInvalidConnection;
  std::string name;
  // An ID that the directory does not resolve to a user is a missing object.
  if (!directory_.UserName(object_id, &name)) return kNoSuchObject;
  if (!CopyName(name, object_name)) return kNameTooLong;
  *object_type = SwapBytes(kNwUserType);
  return 0;
}

const Bindery::Group* Bindery::FindGroup(const char* object_name, uint16_t object_type) {
  if (object_type != SwapBytes(kNwGroupType)) return nullptr;
  // The group returned last by the scan comes first: when two groups in scan_ share a name, the
  // caller reads the members of the one it has just been given, not of the first one with that
  // name.
  if (next_ > 0 && next_ <= scan_.size() && scan_[next_ - 1].name == object_name) return &scan_[next_ - 1];
  for (const Group& group : scan_) {
    if (group.name == object_name) return &group;
  }
  // Reached for a name outside the snapshot, also when no scan has run. The directory is then
  // asked directly, and the length rule of the scan holds here too.
  std::optional<Group> spelled = directory_.GroupSpelled(object_name);
  if (!spelled || !FitsName(spelled->name)) return nullptr;
  // lookup_ keeps the group alive for the returned pointer, which holds until the next lookup of
  // this kind replaces it. A pointer into scan_ holds until a new scan clears the snapshot.
  lookup_ = std::move(*spelled);
  return &lookup_;
}

}  // namespace prask
