// The POSIX implementations behind NativePlatform() on POSIX.
#pragma once

#include "platform/platform.h"

namespace prask {

FileSystem* PosixFileSystemInstance();
Environment* PosixEnvironmentInstance();
Console* PosixConsoleInstance();
Clock* PosixClockInstance();
NwClient* PosixNwClientInstance();  // platform/posix_nwclient.cc

}  // namespace prask
