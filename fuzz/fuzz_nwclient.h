// A membership service for fuzz runs that answers from a small built-in
// bindery instead of the system's user and group database.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/nwclient.h"

namespace prask::fuzz {

// The user FUZZ is logged in. The bindery holds the users FUZZ and OTHER and
// the groups ADMINS (FUZZ), STAFF (OTHER), EMPTY (no members) and EVERYONE,
// whose member set spans two segments, names IDs that are not in the bindery
// and lists FUZZ last. Names are matched exactly, as the caller upper-cases
// them. With `down` set the connection cannot be reached: NWCallsInit fails.
class FuzzNwClient : public NwClient {
 public:
  FuzzNwClient();

  bool down = false;

  NwCode NWCallsInit(void* reserved1, void* reserved2) override;
  NwCode NWGetDefaultConnectionID(NwConnHandle* conn) override;
  NwCode NWGetConnectionNumber(NwConnHandle conn, uint16_t* number) override;
  NwCode NWGetConnectionInformation(NwConnHandle conn, uint16_t number, char object_name[kNwNameSize],
                                    uint16_t* object_type, NwObjectId* object_id, uint8_t login_time[7]) override;
  uint16_t SwapBytes(uint16_t value) override;
  NwCode ScanObject(NwConnHandle conn, const char* search_name, uint16_t search_type, NwObjectId* object_id,
                    char object_name[kNwNameSize], uint16_t* object_type, uint8_t* has_properties,
                    uint8_t* object_flags, uint8_t* security) override;
  NwCode ScanProperty(NwConnHandle conn, const char* object_name, uint16_t object_type, const char* search_property,
                      uint32_t* iterator, char property_name[kNwPropertyNameSize], uint8_t* property_flags,
                      uint8_t* security, uint8_t* value_available, uint8_t* more_properties) override;
  NwCode ReadPropertyValue(NwConnHandle conn, const char* object_name, uint16_t object_type,
                           const char* property_name, uint32_t segment, uint8_t value[kNwSegmentSize],
                           uint8_t* more_segments, uint8_t* property_flags) override;
  NwCode NWGetObjectName(NwConnHandle conn, NwObjectId object_id, char object_name[kNwNameSize],
                         uint16_t* object_type) override;

 private:
  struct Object {
    NwObjectId id;
    std::string name;
    uint16_t type;  // unswapped
    std::vector<NwObjectId> members;
  };
  // The object with this name and swapped type, or null.
  const Object* Find(const char* name, uint16_t swapped_type) const;

  std::vector<Object> objects_;
};

}  // namespace prask::fuzz
