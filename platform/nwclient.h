// The network client calls behind the group-membership test. The calls keep
// the shape of the NetWare client library that the test was made for: every
// call but SwapBytes returns 0 on success and an error code otherwise, names
// travel in 48-byte buffers (at most 47 bytes and a NUL), bindery object
// types travel byte-swapped, and a group's member set is read in 128-byte
// segments of 32 object IDs. The POSIX implementation (platform/
// posix_nwclient.cc) answers them from the system's user and group database.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prask {

using NwCode = uint16_t;  // 0: success
using NwConnHandle = uint32_t;
using NwObjectId = uint32_t;  // used as returned, also inside a segment

constexpr size_t kNwNameSize = 48;  // a name buffer: 47 bytes and a NUL
constexpr size_t kNwPropertyNameSize = 16;
constexpr size_t kNwSegmentSize = 128;  // one segment of a property value
constexpr size_t kNwIdsPerSegment = kNwSegmentSize / sizeof(NwObjectId);
constexpr NwObjectId kNwScanStart = 0xFFFFFFFF;  // object ID / iterator to start a scan
constexpr uint16_t kNwUserType = 1;              // bindery object types, unswapped
constexpr uint16_t kNwGroupType = 2;
constexpr uint8_t kNwPropertySet = 0x02;  // property flag: the value is a set of object IDs

class NwClient {
 public:
  virtual ~NwClient() = default;

  // Makes the library ready for the other calls; both arguments are null.
  virtual NwCode NWCallsInit(void* reserved1, void* reserved2) = 0;
  // The handle of the workstation's default server connection.
  virtual NwCode NWGetDefaultConnectionID(NwConnHandle* conn) = 0;
  // The number of connection `conn` on its server.
  virtual NwCode NWGetConnectionNumber(NwConnHandle conn, uint16_t* number) = 0;
  // The object logged in on the connection: its name (the login name), type,
  // ID and the 7-byte login time.
  virtual NwCode NWGetConnectionInformation(NwConnHandle conn, uint16_t number, char object_name[kNwNameSize],
                                            uint16_t* object_type, NwObjectId* object_id, uint8_t login_time[7]) = 0;
  // `value` with its two bytes exchanged.
  virtual uint16_t SwapBytes(uint16_t value) = 0;

  // Finds the next bindery object whose name equals `search_name` and whose
  // type is `search_type` (swapped). *object_id is kNwScanStart for the
  // first call and what the previous call left for each further one. Fails
  // when there are no more.
  virtual NwCode ScanObject(NwConnHandle conn, const char* search_name, uint16_t search_type, NwObjectId* object_id,
                            char object_name[kNwNameSize], uint16_t* object_type, uint8_t* has_properties,
                            uint8_t* object_flags, uint8_t* security) = 0;
  // Finds the next property of the object (name and type as ScanObject gave
  // them) matching `search_property`. *iterator is kNwScanStart for the
  // first call. Fails when there are no more.
  virtual NwCode ScanProperty(NwConnHandle conn, const char* object_name, uint16_t object_type,
                              const char* search_property, uint32_t* iterator, char property_name[kNwPropertyNameSize],
                              uint8_t* property_flags, uint8_t* security, uint8_t* value_available,
                              uint8_t* more_properties) = 0;
  // Reads segment `segment` (from 1) of the property's value into `value`,
  // with the more-segments flag and the property flags (kNwPropertySet set
  // for a set of object IDs; an ID of 0 is an empty entry).
  virtual NwCode ReadPropertyValue(NwConnHandle conn, const char* object_name, uint16_t object_type,
                                   const char* property_name, uint32_t segment, uint8_t value[kNwSegmentSize],
                                   uint8_t* more_segments, uint8_t* property_flags) = 0;
  // The name and type of the object with ID `object_id`.
  virtual NwCode NWGetObjectName(NwConnHandle conn, NwObjectId object_id, char object_name[kNwNameSize],
                                 uint16_t* object_type) = 0;
};

}  // namespace prask
