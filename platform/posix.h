// The POSIX implementations behind NativePlatform() on POSIX.
#pragma once

#include "platform/platform.h"

namespace prask {

FileSystem* PosixFileSystemInstance();
Environment* PosixEnvironmentInstance();
Console* PosixConsoleInstance();
Clock* PosixClockInstance();
GroupDirectory* PosixGroupDirectoryInstance();  // platform/posix_groups.cc

}  // namespace prask
