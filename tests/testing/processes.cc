#include "tests/testing/processes.h"

#include <sys/wait.h>
#include <time.h>

#include <fstream>
#include <string>

namespace prask {
namespace {

void Nap() {
  struct timespec pause = {0, 200 * 1000};
  ::nanosleep(&pause, nullptr);
}

// The kernel function the process sleeps in, e.g. locks_lock_inode_wait.
bool SleepsInLockWait(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  if (!(in >> where)) return false;
  // flock waits in locks_lock_inode_wait, a lock of a byte range in fcntl_setlk.
  return (where.find("lock") != std::string::npos && where.find("wait") != std::string::npos) ||
         where.find("setlk") != std::string::npos;
}

}  // namespace

bool HasEnded(pid_t pid) {
  siginfo_t info = {};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid;
}

long VoluntarySleeps(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

bool WaitForLockWait(pid_t pid, long switches_before, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!HasEnded(pid) && std::chrono::steady_clock::now() <= end) {
    // The lock wait shown is the latest sleep when no other began while
    // the system was asked.
    const long sleeps = VoluntarySleeps(pid);
    if (sleeps > switches_before && SleepsInLockWait(pid) && VoluntarySleeps(pid) == sleeps) return true;
    Nap();
  }
  return false;
}

}  // namespace prask
