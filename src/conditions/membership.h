// Group membership of the logged-in user.
#pragma once

#include <string>

#include "src/base/log.h"

namespace prask {

// The login name of the user on the default connection of the client layer
// (Sys().nw). When the layer cannot be reached the failure is reported and
// the program ends with kExitNoLogin (EndProgram).
std::string GetLoginName(const Logger& log);

// True when the login user is listed directly in the member set of a group
// named `group` (compared upper-cased); every group of that name is looked
// at. A name of more than 47 bytes is refused with a level-3 message. Asks
// the layer afresh on every call, and ends the program like GetLoginName.
bool IsGroupMember(const Logger& log, const std::string& group);

}  // namespace prask
