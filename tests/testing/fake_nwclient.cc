/*
 * Answers the client calls from the objects, names and login that a test fills in. Each call here
 * first writes its log line, then asks Injected whether it is to fail, and only then does its
 * work, so failed calls are logged and counted too. The scans share state: ScanObject records
 * which object it returned, ScanProperty records the object and property it found, and
 * ReadPropertyValue serves the IDs of that property. A read therefore needs a property scan of the
 * same object before it.
 */
#include "tests/testing/fake_nwclient.h"

#include <cstdio>
#include <cstring>

#include "src/base/text.h"

namespace prask {
namespace {

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// Cuts a name that does not fit to size - 1 characters; the buffer always ends in a NUL.
void CopyName(const std::string& name, char* buffer, size_t size) { std::snprintf(buffer, size, "%s", name.c_str()); }

// Object IDs of the fake's bindery: the index plus this.
constexpr NwObjectId kFirstObjectId = 0x1000;

}  // namespace

NwCode FakeNwClient::Injected(const std::string& call) {
  // Each call name has its own count, which goes up whether or not the call fails. After
  // Fail("ScanObject", 2, code) the first scan works, the second returns the code and the third
  // works again.
  int nth = ++counts_[call];
  auto failure = failures_.find({call, nth});
  return failure == failures_.end() ? 0 : failure->second;
}

FakeNwClient::Object* FakeNwClient::Find(const char* name, uint16_t swapped_type) {
  // Objects may share a name: the one the last scan returned comes first.
  if (scanned_ < objects.size() && objects[scanned_].name == name &&
      SwapBytes(objects[scanned_].type) == swapped_type) {
    // Before the first successful scan scanned_ is SIZE_MAX, so the bounds check above sends the
    // search to the loop below. Names must match exactly here, while ScanObject ignores case.
    return &objects[scanned_];
  }
  for (Object& object : objects) {
    if (object.name == name && SwapBytes(object.type) == swapped_type) return &object;
  }
  return nullptr;
}

NwCode FakeNwClient::NWCallsInit(void* reserved1, void* reserved2) {
  log.push_back(std::string("NWCallsInit") + (reserved1 == nullptr && reserved2 == nullptr ? " null" : " set"));
  if (NwCode rc = Injected("NWCallsInit")) return rc;
  // A failure set for this one call wins over the standing one.
  return unreachable;
}

NwCode FakeNwClient::NWGetDefaultConnectionID(NwConnHandle* conn) {
  log.push_back("NWGetDefaultConnectionID");
  if (NwCode rc = Injected("NWGetDefaultConnectionID")) return rc;
  *conn = kConn;
  return 0;
}

NwCode FakeNwClient::NWGetConnectionNumber(NwConnHandle conn, uint16_t* number) {
  log.push_back("NWGetConnectionNumber " + Hex(conn));
  if (NwCode rc = Injected("NWGetConnectionNumber")) return rc;
  *number = 3;
  return 0;
}

NwCode FakeNwClient::NWGetConnectionInformation(NwConnHandle conn, uint16_t number, char object_name[kNwNameSize],
                                                uint16_t* object_type, NwObjectId* object_id, uint8_t login_time[7]) {
  log.push_back("NWGetConnectionInformation " + Hex(conn) + " " + Hex(number));
  if (NwCode rc = Injected("NWGetConnectionInformation")) return rc;
  CopyName(login, object_name, kNwNameSize);
  *object_type = SwapBytes(kNwUserType);
  *object_id = 0x42;
  std::memset(login_time, 0, 7);
  return 0;
}

NwCode FakeNwClient::ScanObject(NwConnHandle conn, const char* search_name, uint16_t search_type, NwObjectId* object_id,
                                char object_name[kNwNameSize], uint16_t* object_type, uint8_t* has_properties,
                                uint8_t* object_flags, uint8_t* security) {
  log.push_back("ScanObject " + Hex(conn) + " " + search_name + " " + Hex(search_type) + " " + Hex(*object_id));
  if (NwCode rc = Injected("ScanObject")) return rc;
  // The caller passes back the ID it got last, and the scan goes on behind that object: ID 0x1002
  // is index 2, so the search starts at 3.
  size_t start = *object_id == kNwScanStart ? 0 : *object_id - kFirstObjectId + 1;
  for (size_t i = start; i < objects.size(); ++i) {
    if (!EqualUpper(objects[i].name, search_name)) continue;
    CopyName(objects[i].name, object_name, kNwNameSize);
    *object_id = kFirstObjectId + static_cast<NwObjectId>(i);
    // Lets Find pick this very object when others have the same name and type. A scan that finds
    // nothing leaves the old index in place.
    scanned_ = i;
    *object_type = SwapBytes(objects[i].type);
    *has_properties = objects[i].has_properties;
    *object_flags = 0;
    *security = 0;
    return 0;
  }
  return kNotFound;
}

NwCode FakeNwClient::ScanProperty(NwConnHandle conn, const char* object_name, uint16_t object_type,
                                  const char* search_property, uint32_t* iterator,
                                  char property_name[kNwPropertyNameSize], uint8_t* property_flags, uint8_t* security,
                                  uint8_t* value_available, uint8_t* more_properties) {
  log.push_back("ScanProperty " + Hex(conn) + " " + object_name + " " + Hex(object_type) + " " + search_property + " " +
                Hex(*iterator));
  if (NwCode rc = Injected("ScanProperty")) return rc;
  Object* object = Find(object_name, object_type);
  if (object == nullptr || std::strcmp(search_property, "GROUP_MEMBERS") != 0) return kNotFound;
  // The iterator holds the index of the property returned last, so 0 leads to 1 and the start
  // value to 0.
  size_t index = *iterator == kNwScanStart ? 0 : *iterator + 1;
  if (index >= object->properties.size()) return kNotFound;
  *iterator = static_cast<uint32_t>(index);
  // This points into objects, so a test must not add or remove objects between a property scan and
  // the reads that follow it.
  current_object_ = object;
  current_property_ = index;
  CopyName("GROUP_MEMBERS", property_name, kNwPropertyNameSize);
  *property_flags = object->properties[index].flags;
  *security = 0;
  *value_available = object->properties[index].value_available;
  *more_properties = index + 1 < object->properties.size() ? 1 : 0;
  return 0;
}

NwCode FakeNwClient::ReadPropertyValue(NwConnHandle conn, const char* object_name, uint16_t object_type,
                                       const char* property_name, uint32_t segment, uint8_t value[kNwSegmentSize],
                                       uint8_t* more_segments, uint8_t* property_flags) {
  log.push_back("ReadPropertyValue " + Hex(conn) + " " + object_name + " " + Hex(object_type) + " " + property_name +
                " " + std::to_string(segment));
  if (NwCode rc = Injected("ReadPropertyValue")) return rc;
  Object* object = Find(object_name, object_type);
  if (object == nullptr || std::strcmp(property_name, "GROUP_MEMBERS") != 0) return kNotFound;
  // The value read is that of the property the last scan returned.
  if (current_object_ != object || current_property_ >= object->properties.size()) return kNotFound;
  const Property* property = &object->properties[current_property_];
  // Applies to every segment of this property, however many reads came before, whereas Injected
  // picks a call by its number.
  if (property->read_failure != 0) return property->read_failure;
  // Segments count from 1: segment 2 starts at ID index 32. For segment 0 the subtraction wraps,
  // but the next line refuses it before the result is used.
  size_t first = (segment - 1) * kNwIdsPerSegment;
  // Segment 1 is served even when the property has no IDs, and is then all zeros. With exactly 32
  // IDs, segment 2 is refused.
  if (segment == 0 || (first >= property->ids.size() && segment != 1)) return kNotFound;
  // Zeros fill the places behind the last ID. Of 40 IDs, segment 1 carries 32 and reports more;
  // segment 2 carries 8, then zeros, and reports no more.
  std::memset(value, 0, kNwSegmentSize);
  for (size_t i = 0; i < kNwIdsPerSegment && first + i < property->ids.size(); ++i) {
    std::memcpy(value + i * sizeof(NwObjectId), &property->ids[first + i], sizeof(NwObjectId));
  }
  *more_segments = first + kNwIdsPerSegment < property->ids.size() ? 1 : 0;
  *property_flags = property->flags;
  return 0;
}

NwCode FakeNwClient::NWGetObjectName(NwConnHandle conn, NwObjectId object_id, char object_name[kNwNameSize],
                                     uint16_t* object_type) {
  log.push_back("NWGetObjectName " + Hex(conn) + " " + Hex(object_id));
  if (NwCode rc = Injected("NWGetObjectName")) return rc;
  auto name = names.find(object_id);
  if (name == names.end()) return kNotFound;
  CopyName(name->second, object_name, kNwNameSize);
  *object_type = SwapBytes(kNwUserType);
  return 0;
}

}  // namespace prask
