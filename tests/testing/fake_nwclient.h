// An in-memory network client for the membership tests and the fuzz
// targets: a login name, a bindery of objects with GROUP_MEMBERS
// properties, user names by ID, and any call made to fail on cue.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/nwclient.h"
#include "platform/platform.h"

namespace prask {

class FakeNwClient : public NwClient {
 public:
  struct Property {
    uint8_t value_available = 1;
    uint8_t flags = kNwPropertySet;
    std::vector<NwObjectId> ids;  // served 32 to a segment
    NwCode read_failure = 0;      // every value read of this property fails with it
  };
  struct Object {
    std::string name;
    uint16_t type = kNwGroupType;  // unswapped
    uint8_t has_properties = 1;
    std::vector<Property> properties;  // each answers a GROUP_MEMBERS scan in turn
  };

  // The scan finds every object whose name equals the search name without
  // regard to case, whatever its type, so that the caller's own type check
  // is what keeps other objects out.
  std::vector<Object> objects;
  std::map<NwObjectId, std::string> names;  // NWGetObjectName; other IDs fail
  std::string login = "FRED";

  // The `nth` call (from 1) of `call` returns `code`. Calls are named as in
  // the interface: "NWCallsInit", "NWGetDefaultConnectionID",
  // "NWGetConnectionNumber", "NWGetConnectionInformation", "ScanObject",
  // "ScanProperty", "ReadPropertyValue", "NWGetObjectName".
  void Fail(const std::string& call, int nth, NwCode code) { failures_[{call, nth}] = code; }
  // When not 0, every NWCallsInit fails with it: the service cannot be
  // reached.
  NwCode unreachable = 0;

  // One line per call, with what was passed.
  std::vector<std::string> log;

  NwCode NWCallsInit(void* reserved1, void* reserved2) override;
  NwCode NWGetDefaultConnectionID(NwConnHandle* conn) override;
  NwCode NWGetConnectionNumber(NwConnHandle conn, uint16_t* number) override;
  NwCode NWGetConnectionInformation(NwConnHandle conn, uint16_t number, char object_name[kNwNameSize],
                                    uint16_t* object_type, NwObjectId* object_id, uint8_t login_time[7]) override;
  uint16_t SwapBytes(uint16_t value) override { return static_cast<uint16_t>((value << 8) | (value >> 8)); }
  NwCode ScanObject(NwConnHandle conn, const char* search_name, uint16_t search_type, NwObjectId* object_id,
                    char object_name[kNwNameSize], uint16_t* object_type, uint8_t* has_properties,
                    uint8_t* object_flags, uint8_t* security) override;
  NwCode ScanProperty(NwConnHandle conn, const char* object_name, uint16_t object_type, const char* search_property,
                      uint32_t* iterator, char property_name[kNwPropertyNameSize], uint8_t* property_flags,
                      uint8_t* security, uint8_t* value_available, uint8_t* more_properties) override;
  NwCode ReadPropertyValue(NwConnHandle conn, const char* object_name, uint16_t object_type, const char* property_name,
                           uint32_t segment, uint8_t value[kNwSegmentSize], uint8_t* more_segments,
                           uint8_t* property_flags) override;
  NwCode NWGetObjectName(NwConnHandle conn, NwObjectId object_id, char object_name[kNwNameSize],
                         uint16_t* object_type) override;

  static constexpr NwConnHandle kConn = 7;
  static constexpr NwCode kNotFound = 0x89FC;

 private:
  // The failure set for this call of `call`, counting it.
  NwCode Injected(const std::string& call);
  // The object with exactly this name and swapped type, or null.
  Object* Find(const char* name, uint16_t swapped_type);

  std::map<std::pair<std::string, int>, NwCode> failures_;
  std::map<std::string, int> counts_;
  size_t scanned_ = SIZE_MAX;               // index of the object the last scan returned
  const Object* current_object_ = nullptr;  // of the last property scan
  size_t current_property_ = 0;
};

// A platform that differs from the current one only in its membership client.
inline Platform WithNw(NwClient* nw) {
  Platform p = Sys();
  p.nw = nw;
  return p;
}

}  // namespace prask
