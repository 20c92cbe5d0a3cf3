// What a new file takes over on POSIX from the file it replaces: owner and
// group, extended attributes (POSIX access lists, security labels, user
// attributes) and permission bits, given in an order that never lets anyone
// more at the new file than at the old one.
#pragma once

#include <sys/stat.h>

#include "platform/platform.h"

namespace prask {

// Gives the new file `fresh` (open for writing, reachable by nobody but
// this process's user so far) what the old file has: `old` is what fstat
// says of it, `old_fd` the old file open for reading, or -1 when it cannot
// be read (its attributes are then none that this user can read). The
// owner and group come first (a change of owner would drop set-id bits and
// file capabilities given before it), then the attributes, which make the
// new file's access list the old one's (and drop one the folder gave it),
// and last the mode, whose group bits are an access list's mask: they are
// set only once that list stands, or, when it could not be given, so that
// the group owner gets no more than the list allowed. What the process may
// not give is stored in *not_kept. Fails only when the mode cannot be set.
Status KeepWhatTheOldFileHas(int old_fd, const struct stat& old, int fresh, NotKept* not_kept);

}  // namespace prask
