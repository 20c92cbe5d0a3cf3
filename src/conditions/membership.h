// Group membership of the logged-in user.
#pragma once

#include <string>

#include "src/base/log.h"

namespace prask {

class Bindery;  // src/conditions/bindery.h

// The login name of the user on the default connection of the client
// library (a Bindery over Sys().groups). When the library cannot be reached
// the failure is reported and the program ends with kExitNoLogin
// (EndProgram).
std::string GetLoginName(const Logger& log);

// True when the login user is listed directly in the member set of a group
// named `group` (compared upper-cased); every group of that name is looked
// at. A name of more than 47 bytes is refused with a level-3 message. Asks
// the library afresh on every call, and ends the program like GetLoginName.
bool IsGroupMember(const Logger& log, const std::string& group);

// As above, through the calls of `bindery`.
std::string GetLoginName(const Logger& log, Bindery& bindery);
bool IsGroupMember(const Logger& log, const std::string& group, Bindery& bindery);

}  // namespace prask
