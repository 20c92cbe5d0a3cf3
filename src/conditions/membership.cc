#include "src/conditions/membership.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "src/conditions/bindery.h"
#include "src/base/text.h"
#include "src/base/exit.h"
#include "src/base/log.h"

namespace prask {
namespace {

constexpr char kInitFailed[] = "NWCallsInit: failed ";
constexpr char kDefaultConnFailed[] = "NWGetDefaultConnectionID: failed %04x";
constexpr char kConnNumberFailed[] = "NWGetConnectionNumber: failed %04x";
constexpr char kConnInfoFailed[] = "NWGetConnectionInformation: failed %04x";
constexpr char kLoginName[] = "Login name: ";
constexpr char kIsMemberOf[] = "Ismemeber of : ";
constexpr char kGroupTooLong[] = "Group name too long : ";
constexpr char kDefaultConnFailedAgain[] = "NWGetDefaultConnectionID: failed ";
constexpr char kScanningFor[] = "Scanning for : ";
constexpr char kObjectName[] = "Objectname :";
constexpr char kObjectNameFailed[] = "NWGetObjectName:failed ";
constexpr char kBufferContains[] = "Buffer contains: ";
constexpr char kMembersProperty[] = "GROUP_MEMBERS";

// One byte of the name buffer is kept for the terminating NUL.
constexpr size_t kMaxName = kNwNameSize - 1;

// `format` with its one %04x or %02x replaced by `value`.
std::string Formatted(const char* format, unsigned value) {
  // snprintf cuts the text to this size, so a format that outgrew it would lose its tail and not
  // overrun the buffer.
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Hex4(NwCode code) { return Formatted("%04x", code); }

// The name in a name buffer, which the client may have left without its NUL.
std::string NameIn(const char* buffer) { return std::string(buffer, strnlen(buffer, kNwNameSize)); }

[[noreturn]] void ConnectionLost() { EndProgram(kExitNoLogin); }

// A segment that is not a set of IDs goes to standard output as hex.
void PrintSegment(const uint8_t* segment) {
  std::string text;
  for (size_t i = 0; i < kNwSegmentSize; ++i) {
    text += Formatted("%02x ", segment[i]);
    // Sixteen bytes make a row: i = 15 closes the first one with a line break and the indent of
    // the next.
    if (i % 16 == 15) text += "\n\t\t";
  }
  Sys().console->Out(text);
}

// Looks through the ID sets of one group's GROUP_MEMBERS property for the
// login name.
bool MembersInclude(const Logger& log, Bindery& bindery, NwConnHandle conn, const char* object_name,
                    uint16_t object_type, const std::string& login) {
  uint32_t iterator = kNwScanStart;
  for (;;) {
    char property_name[kNwPropertyNameSize] = {};
    uint8_t property_flags = 0, security = 0, value_available = 0, more_properties = 0;
    if (bindery.ScanProperty(conn, object_name, object_type, kMembersProperty, &iterator, property_name,
                             &property_flags, &security, &value_available, &more_properties) != 0) {
      return false;
    }
    if (value_available == 0) continue;
    uint32_t segment = 1;
    NwCode read;
    uint8_t more_segments = 0;
    do {
      uint8_t value[kNwSegmentSize] = {};
      uint8_t flags = 0;
      more_segments = 0;
      read = bindery.ReadPropertyValue(conn, object_name, object_type, kMembersProperty, segment, value, &more_segments,
                                       &flags);
      if (read == 0 && (flags & kNwPropertySet) != 0) {
        for (size_t i = 0; i < kNwIdsPerSegment; ++i) {
          NwObjectId id;
          std::memcpy(&id, value + i * sizeof id, sizeof id);
          if (id == 0) continue;
          char member[kNwNameSize] = {};
          uint16_t member_type = 0;
          NwCode named = bindery.NWGetObjectName(conn, id, member, &member_type);
          if (named != 0) {
            log.Warn(1, kObjectNameFailed, Hex4(named));
            continue;
          }
          std::string name = NameIn(member);
          log.Msg(9, kBufferContains, name);
          if (name == login) return true;
        }
      } else if (read == 0) {
        PrintSegment(value);
      }
      ++segment;
    } while (read == 0 && more_segments != 0);
  }
}

}  // namespace

std::string GetLoginName(const Logger& log) {
  Bindery bindery(*Sys().groups);
  return GetLoginName(log, bindery);
}

bool IsGroupMember(const Logger& log, const std::string& group) {
  Bindery bindery(*Sys().groups);
  return IsGroupMember(log, group, bindery);
}

std::string GetLoginName(const Logger& log, Bindery& bindery) {
  if (bindery.NWCallsInit(nullptr, nullptr) != 0) {
    log.Msg(1, kInitFailed, "");
    ConnectionLost();
  }
  NwConnHandle conn = 0;
  if (NwCode rc = bindery.NWGetDefaultConnectionID(&conn)) {
    log.Msg(9, Formatted(kDefaultConnFailed, rc), "");
    ConnectionLost();
  }
  uint16_t number = 0;
  if (NwCode rc = bindery.NWGetConnectionNumber(conn, &number)) {
    log.Msg(1, Formatted(kConnNumberFailed, rc), "");
    ConnectionLost();
  }
  char object_name[kNwNameSize] = {};
  uint16_t object_type = 0;
  NwObjectId object_id = 0;
  uint8_t login_time[7] = {};
  if (NwCode rc = bindery.NWGetConnectionInformation(conn, number, object_name, &object_type, &object_id, login_time)) {
    log.Msg(1, Formatted(kConnInfoFailed, rc), "");
    ConnectionLost();
  }
  std::string login = NameIn(object_name);
  log.Msg(9, kLoginName, login);
  return login;
}

bool IsGroupMember(const Logger& log, const std::string& group, Bindery& bindery) {
  log.Msg(9, kIsMemberOf, group);
  if (group.size() > kMaxName) {
    log.Msg(3, kGroupTooLong, group);
    return false;
  }
  std::string login = GetLoginName(log, bindery);
  std::string search_name = UpperCase(group);
  uint16_t search_type = bindery.SwapBytes(kNwGroupType);

  if (NwCode rc = bindery.NWCallsInit(nullptr, nullptr)) {
    log.Msg(9, kInitFailed, Hex4(rc));
    ConnectionLost();
  }
  NwConnHandle conn = 0;
  if (NwCode rc = bindery.NWGetDefaultConnectionID(&conn)) {
    log.Msg(9, kDefaultConnFailedAgain, " " + Hex4(rc));
    ConnectionLost();
  }
  log.Msg(9, kScanningFor, search_name);

  NwObjectId object_id = kNwScanStart;
  for (;;) {
    char object_name[kNwNameSize] = {};
    uint16_t object_type = 0;
    uint8_t has_properties = 0, object_flags = 0, security = 0;
    if (bindery.ScanObject(conn, search_name.c_str(), search_type, &object_id, object_name, &object_type,
                           &has_properties, &object_flags, &security) != 0) {
      return false;
    }
    if (bindery.SwapBytes(object_type) != kNwGroupType) continue;
    // The client may fill the whole buffer; the calls below get a terminated name.
    object_name[kNwNameSize - 1] = '\0';
    log.Msg(9, kObjectName, object_name);
    if (has_properties == 0) continue;
    if (MembersInclude(log, bindery, conn, object_name, object_type, login)) return true;
  }
}

}  // namespace prask
