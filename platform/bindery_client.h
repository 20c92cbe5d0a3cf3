// The network client calls answered from the groups a system knows: one
// connection, to "the server" that the system is; a bindery object of type
// 2 is a group, its GROUP_MEMBERS property a set of object IDs, read in
// segments. What differs per system (who is logged in, which groups a name
// finds, whose name an ID is) comes from the hooks below; the shape of the
// calls is kept here once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nwclient.h"

namespace prask {

// True when `a` and `b` are equal without regard to ASCII case, as bindery
// names are compared.
bool EqualAsciiFolded(std::string_view a, std::string_view b);

class BinderyClient : public NwClient {
 public:
  NwCode NWCallsInit(void*, void*) final { return 0; }
  NwCode NWGetDefaultConnectionID(NwConnHandle* conn) final;
  NwCode NWGetConnectionNumber(NwConnHandle conn, uint16_t* number) final;
  NwCode NWGetConnectionInformation(NwConnHandle conn, uint16_t number, char object_name[kNwNameSize],
                                    uint16_t* object_type, NwObjectId* object_id, uint8_t login_time[7]) final;
  uint16_t SwapBytes(uint16_t value) final { return static_cast<uint16_t>((value << 8) | (value >> 8)); }
  NwCode ScanObject(NwConnHandle conn, const char* search_name, uint16_t search_type, NwObjectId* object_id,
                    char object_name[kNwNameSize], uint16_t* object_type, uint8_t* has_properties,
                    uint8_t* object_flags, uint8_t* security) final;
  NwCode ScanProperty(NwConnHandle conn, const char* object_name, uint16_t object_type, const char* search_property,
                      uint32_t* iterator, char property_name[kNwPropertyNameSize], uint8_t* property_flags,
                      uint8_t* security, uint8_t* value_available, uint8_t* more_properties) final;
  NwCode ReadPropertyValue(NwConnHandle conn, const char* object_name, uint16_t object_type, const char* property_name,
                           uint32_t segment, uint8_t value[kNwSegmentSize], uint8_t* more_segments,
                           uint8_t* property_flags) final;
  NwCode NWGetObjectName(NwConnHandle conn, NwObjectId object_id, char object_name[kNwNameSize],
                         uint16_t* object_type) final;

 protected:
  struct Group {
    std::string name;  // as the system spells it
    NwObjectId id = 0;
    std::vector<NwObjectId> members;
  };

  // The login user's name and object ID; false when the system names none.
  virtual bool LoginUser(std::string* name, NwObjectId* id) = 0;
  // The groups that `search_name` finds, in the system's order; only names
  // that fit a name buffer.
  virtual std::vector<Group> GroupsNamed(const char* search_name) = 0;
  // The group spelled exactly `name` when the current scan did not find it;
  // none where only a scan finds groups.
  virtual std::optional<Group> GroupSpelled(const std::string& /*name*/) { return std::nullopt; }
  // The name of the user with object ID `id`; false when there is none.
  virtual bool UserName(NwObjectId id, std::string* name) = 0;

 private:
  // The group with exactly this name: the one the current scan found, else
  // what GroupSpelled gives.
  const Group* FindGroup(const char* object_name, uint16_t object_type);

  std::vector<Group> scan_;
  size_t next_ = 0;  // index in scan_ of the object the next ScanObject returns
  Group lookup_;
};

}  // namespace prask
