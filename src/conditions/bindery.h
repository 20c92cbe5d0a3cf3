// The network client calls of the membership test, answered from the
// platform's group directory. The calls keep the shape of the NetWare client
// library that the test was made for: every call but SwapBytes returns 0 on
// success and an error code otherwise, names travel in 48-byte buffers (at
// most 47 bytes and a NUL), bindery object types travel byte-swapped, and a
// group's member set is read in 128-byte segments of 32 object IDs. There
// is one connection, to "the server" that the system is; a bindery object
// of type 2 is a group of the directory, its GROUP_MEMBERS property the set
// of its members' IDs, and a user's object ID is the directory's ID.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace prask {

using NwCode = uint16_t;  // 0: success
using NwConnHandle = uint32_t;
using NwObjectId = GroupDirectory::Id;  // used as returned, also inside a segment

constexpr size_t kNwNameSize = 48;  // a name buffer: 47 bytes and a NUL
constexpr size_t kNwPropertyNameSize = 16;
constexpr size_t kNwSegmentSize = 128;  // one segment of a property value
constexpr size_t kNwIdsPerSegment = kNwSegmentSize / sizeof(NwObjectId);
constexpr NwObjectId kNwScanStart = 0xFFFFFFFF;  // object ID / iterator to start a scan
constexpr uint16_t kNwUserType = 1;              // bindery object types, unswapped
constexpr uint16_t kNwGroupType = 2;
constexpr uint8_t kNwPropertySet = 0x02;  // property flag: the value is a set of object IDs

// The calls of a Bindery but SwapBytes, which cannot fail.
enum class BinderyCall {
  kCallsInit,
  kGetDefaultConnectionId,
  kGetConnectionNumber,
  kGetConnectionInformation,
  kScanObject,
  kScanProperty,
  kReadPropertyValue,
  kGetObjectName,
};

// The name of the Bindery member that makes `call` ("NWCallsInit",
// "ScanObject", ...).
const char* BinderyCallName(BinderyCall call);

// A test's hand in the calls of a Bindery: it sees every call with what was
// passed, can make any call fail with a code of its choosing, and can give
// the answers that a NetWare server may give but a group directory never
// leads to (an object of another type, one without properties, a segment
// that is no set of IDs). The Bindery of a run has none.
class BinderyFaults {
 public:
  virtual ~BinderyFaults() = default;
  // Called as `call` begins, with what was passed to it as text: numbers in
  // hexadecimal but the segment number, separated by blanks (for ScanObject
  // "1 STAFF 200 ffffffff": connection, search name, search type, object
  // ID). A code other than 0 makes the call fail with it at once.
  virtual NwCode Fault(BinderyCall call, const std::string& passed) = 0;
  // Called as ScanObject returns an object: may change its type (unswapped)
  // and its has-properties flag.
  virtual void ObjectFound(uint16_t* /*type*/, uint8_t* /*has_properties*/) {}
  // Called as ReadPropertyValue returns a segment: may change the property
  // flags it answers with.
  virtual void SegmentRead(uint8_t* /*property_flags*/) {}
};

// One client of the library, with the state of its scan; IsGroupMember
// makes one for each test.
class Bindery {
 public:
  // `faults`, when given, must outlive the Bindery.
  explicit Bindery(GroupDirectory& directory, BinderyFaults* faults = nullptr)
      : directory_(directory), faults_(faults) {}

  // Makes the library ready for the other calls; both arguments are null.
  NwCode NWCallsInit(void* reserved1, void* reserved2);
  // The handle of the workstation's default server connection.
  NwCode NWGetDefaultConnectionID(NwConnHandle* conn);
  // The number of connection `conn` on its server.
  NwCode NWGetConnectionNumber(NwConnHandle conn, uint16_t* number);
  // The object logged in on the connection: its name (the login name), type,
  // ID and the 7-byte login time. A login name that does not fit a name
  // buffer is refused rather than cut.
  NwCode NWGetConnectionInformation(NwConnHandle conn, uint16_t number, char object_name[kNwNameSize],
                                    uint16_t* object_type, NwObjectId* object_id, uint8_t login_time[7]);
  // `value` with its two bytes exchanged.
  static constexpr uint16_t SwapBytes(uint16_t value) { return static_cast<uint16_t>((value << 8) | (value >> 8)); }

  // Finds the next bindery object whose name is `search_name` (as the
  // directory finds groups) and whose type is `search_type` (swapped).
  // *object_id is kNwScanStart for the first call and what the previous
  // call left for each further one. Fails when there are no more. Groups
  // whose names do not fit a name buffer are never found.
  NwCode ScanObject(NwConnHandle conn, const char* search_name, uint16_t search_type, NwObjectId* object_id,
                    char object_name[kNwNameSize], uint16_t* object_type, uint8_t* has_properties,
                    uint8_t* object_flags, uint8_t* security);
  // Finds the next property of the object (name and type as ScanObject gave
  // them, or a group's exact spelling) matching `search_property`.
  // *iterator is kNwScanStart for the first call. Fails when there are no
  // more.
  NwCode ScanProperty(NwConnHandle conn, const char* object_name, uint16_t object_type, const char* search_property,
                      uint32_t* iterator, char property_name[kNwPropertyNameSize], uint8_t* property_flags,
                      uint8_t* security, uint8_t* value_available, uint8_t* more_properties);
  // Reads segment `segment` (from 1) of the property's value into `value`,
  // with the more-segments flag and the property flags (kNwPropertySet set
  // for a set of object IDs; an ID of 0 is an empty entry).
  NwCode ReadPropertyValue(NwConnHandle conn, const char* object_name, uint16_t object_type, const char* property_name,
                           uint32_t segment, uint8_t value[kNwSegmentSize], uint8_t* more_segments,
                           uint8_t* property_flags);
  // The name and type of the object with ID `object_id`.
  NwCode NWGetObjectName(NwConnHandle conn, NwObjectId object_id, char object_name[kNwNameSize], uint16_t* object_type);

 private:
  using Group = GroupDirectory::Group;

  // What the faults make of `call`, told what was passed (`passed()`, made
  // only when there are faults): 0 without faults.
  template <typename Passed>
  NwCode Fault(BinderyCall call, Passed passed) const {
    return faults_ == nullptr ? 0 : faults_->Fault(call, passed());
  }
  // The group with exactly this name: the one the current scan found, else
  // the directory's group of that spelling.
  const Group* FindGroup(const char* object_name, uint16_t object_type);

  GroupDirectory& directory_;
  BinderyFaults* faults_;
  std::vector<Group> scan_;
  size_t next_ = 0;  // index in scan_ of the object the next ScanObject returns
  Group lookup_;
};

}  // namespace prask
