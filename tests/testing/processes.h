// A look at another process of the test from outside, through /proc: what
// it sleeps in, whether it has ended. The waits here end when the awaited
// state shows, whatever the load; their time limits only keep a fault from
// hanging the test, so they are long.
#pragma once

#include <sys/types.h>

#include <chrono>

namespace prask {

// Long enough for any run on a loaded machine; reached only by a fault.
constexpr std::chrono::milliseconds kHangGuard(120000);

// True when the child `pid` has ended (it is not reaped: the caller still
// waits for it).
bool HasEnded(pid_t pid);

// True once the child `pid` sleeps waiting for a file lock (as the system
// tells) and has slept more than `switches_before` times of its own accord
// (VoluntarySleeps), so that a wait that began after a given moment can be
// told from one that was already under way. False when it ended, or
// `timeout` passed, before.
bool WaitForLockWait(pid_t pid, long switches_before = -1, std::chrono::milliseconds timeout = kHangGuard);

// How often the process `pid` has gone to sleep of its own accord so far
// (waiting for a lock, for the disk, for input); -1 when it cannot be told.
long VoluntarySleeps(pid_t pid);

}  // namespace prask
