// Interrupted runs clean up on POSIX: SIGINT, SIGTERM and SIGHUP end a run
// like a failure. The files the run marked (its temporary files, a backup
// it made only for the time of an edit) are removed by the signal's
// handler, which then ends the process by that same signal with its
// default action. The handler only looks at a fixed table of names and
// removes them (unlinkat), as a handler may.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace prask {

// Marks the file `leaf` in the folder `dir` (a descriptor, which the mark
// duplicates) for removal while the mark lives. Installs the handlers on
// first use, for the signals that are not ignored (a run under nohup keeps
// ignoring SIGHUP). Returns null when the table is full or the name too
// long: the file then stays after an interruption, as after a kill.
std::unique_ptr<RemovalMark> MarkForInterruption(int dir, const std::string& leaf);

}  // namespace prask
