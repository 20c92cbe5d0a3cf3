// Interrupted runs clean up on POSIX: SIGINT, SIGTERM and SIGHUP end a run
// like a failure. The files the run marked (its temporary files, a backup
// it made only for the time of an edit) are removed by the signal's
// handler, which then ends the process by that same signal with its
// default action. The handler only looks at a fixed table of names and
// removes them (unlinkat), as a handler may.
#pragma once

#include <signal.h>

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

// Blocks the interruptions on the calling thread while it lives, so that a
// thread started meanwhile (a helper of the run) never takes one: an
// interruption is handled on the thread that made the files it removes.
class InterruptionsBlocked {
 public:
  InterruptionsBlocked();
  ~InterruptionsBlocked();
  InterruptionsBlocked(const InterruptionsBlocked&) = delete;
  InterruptionsBlocked& operator=(const InterruptionsBlocked&) = delete;

  // The signal mask the thread had before.
  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};

// In a child process that is no run of its own: the interruptions this
// program handles get their default actions again, so that the child
// never removes the run's files. Safe between fork and exit.
void LeaveInterruptionsToTheSystem();

}  // namespace prask
