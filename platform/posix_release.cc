#include "platform/posix_release.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix_interrupts.h"

namespace prask {
namespace {

// Closes every descriptor from `first` to `last`, both included. Only
// calls that are safe in the child of a process that may have threads.
void CloseRange(int first, int last) {
  if (first > last) return;
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(last), 0u) == 0) return;
#endif
  for (int fd = first; fd <= last; ++fd) ::close(fd);
}

// Runs in the detached process: keeps only `held` and `wait_end`, waits
// until every write end of that pipe is gone (the caller closes its own
// once it has let go of its copy of `held`), then lets `held` go.
// Starts with the interruptions blocked, so that no handler of this
// program runs there: an interruption's handler removes the run's names.
[[noreturn]] void HoldUntilReleased(int held, int wait_end, int highest, const sigset_t& before) {
  ::setsid();  // Ctrl+C at the terminal no longer reaches it
  LeaveInterruptionsToTheSystem();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  const int low = std::min(held, wait_end), high = std::max(held, wait_end);
  CloseRange(0, low - 1);
  CloseRange(low + 1, high - 1);
  CloseRange(high + 1, highest);
  char byte;
  while (::read(wait_end, &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(held);
  ::_exit(0);
}

}  // namespace

void ReleaseAside(int fd) {
  struct rlimit files = {};
  // The loop that closes descriptors without close_range stops here.
  int highest = 65535;
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    highest = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20)) - 1;
  }
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    ::close(fd);
    return;
  }
  pid_t child;
  {
    const InterruptionsBlocked blocked;
    child = ::fork();
    if (child == 0) {
      // A second fork, so that nothing is left for this process to wait for.
      if (::fork() == 0) {
        ::close(pipe_ends[1]);
        HoldUntilReleased(fd, pipe_ends[0], highest, blocked.before());
      }
      ::_exit(0);
    }
  }
  if (child > 0) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(fd);
  ::close(pipe_ends[1]);
  ::close(pipe_ends[0]);
}

}  // namespace prask
