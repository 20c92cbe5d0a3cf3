/*
 * Answers the membership calls from a fixed table of objects that the constructor fills and
 * nothing later changes. A caller gets the connection handle, then the connection number, then the
 * identity of the logged-in user; with that it can scan a group, scan its member property and read
 * the member IDs segment by segment. Object types are stored unswapped but cross the interface
 * byte-swapped in both directions, so a type received from one call can be handed to the next as
 * it is. The calls that take a handle accept only kConn.
 */
#include "fuzz/fuzz_nwclient.h"

#include <cstring>

namespace prask::fuzz {
namespace {

constexpr NwConnHandle kConn = 7;
constexpr uint16_t kConnNumber = 3;
constexpr NwObjectId kFuzzId = 1;
constexpr NwObjectId kOtherId = 2;
constexpr NwCode kUnreachable = 0x8801;
constexpr NwCode kNoSuchObject = 0x89FC;
constexpr NwCode kNoSuchProperty = 0x89FB;
constexpr NwCode kNoSuchSegment = 0x89EC;
constexpr char kMembersProperty[] = "GROUP_MEMBERS";

// The shift works on an int, and the cast drops the excess: 0x1234 gives 0x123400 | 0x12 =
// 0x123412, cut to 0x3412.
uint16_t Swapped(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }

// The zero fill supplies the terminator, and a name that does not fit is cut to size - 1 bytes:
// with a size of 16, a name of 20 characters keeps 15.
void CopyName(const std::string& name, char* buffer, size_t size) {
  std::memset(buffer, 0, size);
  std::memcpy(buffer, name.data(), name.size() < size ? name.size() : size - 1);
}

}  // namespace

FuzzNwClient::FuzzNwClient() {
  objects_.push_back({kFuzzId, "FUZZ", kNwUserType, {}});
  objects_.push_back({kOtherId, "OTHER", kNwUserType, {}});
  objects_.push_back({10, "ADMINS", kNwGroupType, {kFuzzId}});
  objects_.push_back({11, "STAFF", kNwGroupType, {kOtherId}});
  objects_.push_back({12, "EMPTY", kNwGroupType, {}});
  // The set has 1 + 40 + 1 = 42 IDs with FUZZ at index 41, so a caller finds the user only if it
  // goes on past the first segment and past IDs that have no name.
  std::vector<NwObjectId> everyone = {kOtherId};
  for (NwObjectId id = 100; id < 140; ++id) everyone.push_back(id);  // not in the bindery
  everyone.push_back(kFuzzId);
  objects_.push_back({13, "EVERYONE", kNwGroupType, everyone});
}

uint16_t FuzzNwClient::SwapBytes(uint16_t value) { return Swapped(value); }

// This is the one place that reads `down`; the other calls answer as if connected, so a caller has
// to heed this result.
NwCode FuzzNwClient::NWCallsInit(void*, void*) { return down ? kUnreachable : 0; }

NwCode FuzzNwClient::NWGetDefaultConnectionID(NwConnHandle* conn) {
  *conn = kConn;
  return 0;
}

NwCode FuzzNwClient::NWGetConnectionNumber(NwConnHandle conn, uint16_t* number) {
  if (conn != kConn) return kNoSuchObject;
  *number = kConnNumber;
  return 0;
}

NwCode FuzzNwClient::NWGetConnectionInformation(NwConnHandle conn, uint16_t number, char object_name[kNwNameSize],
                                                uint16_t* object_type, NwObjectId* object_id,
                                                uint8_t login_time[7]) {
  if (conn != kConn || number != kConnNumber) return kNoSuchObject;
  CopyName("FUZZ", object_name, kNwNameSize);
  *object_type = SwapBytes(kNwUserType);
  *object_id = kFuzzId;
  std::memset(login_time, 0, 7);
  return 0;
}

// The pointer leads into objects_, which must not grow while a caller holds it; only the
// constructor adds to it.
const FuzzNwClient::Object* FuzzNwClient::Find(const char* name, uint16_t swapped_type) const {
  for (const Object& object : objects_) {
    if (object.name == name && Swapped(object.type) == swapped_type) return &object;
  }
  return nullptr;
}

NwCode FuzzNwClient::ScanObject(NwConnHandle conn, const char* search_name, uint16_t search_type,
                                NwObjectId* object_id, char object_name[kNwNameSize], uint16_t* object_type,
                                uint8_t* has_properties, uint8_t* object_flags, uint8_t* security) {
  if (conn != kConn) return kNoSuchObject;
  // Names are unique, so a scan finds one object at most.
  const Object* object = Find(search_name, search_type);
  // *object_id is both input and output: it must hold kNwScanStart on entry and receives the ID
  // found. Any other value on entry means a continued scan, which has nothing more to give.
  if (object == nullptr || *object_id != kNwScanStart) return kNoSuchObject;
  *object_id = object->id;
  CopyName(object->name, object_name, kNwNameSize);
  *object_type = SwapBytes(object->type);
  *has_properties = object->type == kNwGroupType ? 1 : 0;
  *object_flags = 0;
  *security = 0x31;
  return 0;
}

NwCode FuzzNwClient::ScanProperty(NwConnHandle conn, const char* object_name, uint16_t object_type,
                                  const char* search_property, uint32_t* iterator,
                                  char property_name[kNwPropertyNameSize], uint8_t* property_flags,
                                  uint8_t* security, uint8_t* value_available, uint8_t* more_properties) {
  if (conn != kConn || Find(object_name, object_type) == nullptr) return kNoSuchObject;
  // The iterator works like the object ID of ScanObject: the first call sets it to 1, and a call
  // that continues from there gets kNoSuchProperty.
  if (std::strcmp(search_property, kMembersProperty) != 0 || *iterator != kNwScanStart) return kNoSuchProperty;
  *iterator = 1;
  CopyName(kMembersProperty, property_name, kNwPropertyNameSize);
  *property_flags = kNwPropertySet;
  *security = 0x31;
  *value_available = 1;
  *more_properties = 0;
  return 0;
}

NwCode FuzzNwClient::ReadPropertyValue(NwConnHandle conn, const char* object_name, uint16_t object_type,
                                       const char* property_name, uint32_t segment, uint8_t value[kNwSegmentSize],
                                       uint8_t* more_segments, uint8_t* property_flags) {
  const Object* object = conn == kConn ? Find(object_name, object_type) : nullptr;
  if (object == nullptr) return kNoSuchObject;
  if (std::strcmp(property_name, kMembersProperty) != 0) return kNoSuchProperty;
  // Rounds up: if a segment held 32 IDs, 42 members would need (42 + 31) / 32 = 2 segments.
  size_t segments = (object->members.size() + kNwIdsPerSegment - 1) / kNwIdsPerSegment;
  // A set without members, such as that of EMPTY, still has one segment, filled with zeros, so
  // reading segment 1 succeeds.
  if (segments == 0) segments = 1;
  // Segments count from 1. Refusing 0 here also keeps segment - 1 below from wrapping around.
  if (segment < 1 || segment > segments) return kNoSuchSegment;
  // Slots after the last member stay zero, which marks them as unused in a partly filled segment.
  std::memset(value, 0, kNwSegmentSize);
  size_t first = (segment - 1) * kNwIdsPerSegment;
  for (size_t i = 0; i < kNwIdsPerSegment && first + i < object->members.size(); ++i) {
    NwObjectId id = object->members[first + i];
    // Copied as bytes because `value` is a plain byte buffer that need not be aligned for an ID.
    std::memcpy(value + i * sizeof id, &id, sizeof id);
  }
  *more_segments = segment < segments ? 0xFF : 0;
  *property_flags = kNwPropertySet;
  return 0;
}

NwCode FuzzNwClient::NWGetObjectName(NwConnHandle conn, NwObjectId object_id, char object_name[kNwNameSize],
                                     uint16_t* object_type) {
  if (conn != kConn) return kNoSuchObject;
  // The IDs 100 to 139 listed in EVERYONE match nothing here and end in kNoSuchObject.
  for (const Object& object : objects_) {
    if (object.id != object_id) continue;
    CopyName(object.name, object_name, kNwNameSize);
    *object_type = SwapBytes(object.type);
    return 0;
  }
  return kNoSuchObject;
}

}  // namespace prask::fuzz
