// The launcher of the benchmarks: runs one command and reports its wall
// time and peak memory.
//
//   prask_benchrun TIMEOUT_SECONDS LOG PROGRAM [ARG...]
//
// PROGRAM runs in its own process group with standard input from /dev/null
// and standard output and error into LOG. On success the launcher prints one
// line "<how> <exit status> <seconds> <max RSS in KB>", <how> being "exit",
// "signal" or "timeout"; a command still running after TIMEOUT_SECONDS has
// its whole group killed. The peak memory is that of the command and of the
// children it waited for.
//
// The launcher exists because a child started directly by a large process
// (the Python driver) inherits that process's peak RSS in its own figure;
// started from this small program, the figure is the command's own, plus
// at most the few hundred KB of this launcher's pages.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

volatile sig_atomic_t g_timed_out = 0;
pid_t g_child = 0;

void OnAlarm(int) {
  g_timed_out = 1;
  if (g_child > 0) kill(-g_child, SIGKILL);
}

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: prask_benchrun TIMEOUT_SECONDS LOG PROGRAM [ARG...]\n");
    return 2;
  }
  double timeout = std::atof(argv[1]);
  int log = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (log < 0 || null_in < 0) {
    std::perror("prask_benchrun");
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = OnAlarm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);

  double start = Now();
  pid_t child = fork();
  if (child < 0) {
    std::perror("prask_benchrun: fork");
    return 2;
  }
  if (child == 0) {
    setpgid(0, 0);
    dup2(null_in, 0);
    dup2(log, 1);
    dup2(log, 2);
    execvp(argv[3], argv + 3);
    std::perror(argv[3]);
    _exit(127);
  }
  // Set the group from both sides, so that a kill cannot miss it.
  setpgid(child, child);
  g_child = child;
  if (timeout > 0) {
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(timeout);
    timer.it_value.tv_usec = static_cast<suseconds_t>((timeout - static_cast<double>(timer.it_value.tv_sec)) * 1e6);
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("prask_benchrun: wait4");
      return 2;
    }
  }
  double seconds = Now() - start;
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  // Anything the command left behind in its group goes too.
  kill(-child, SIGKILL);

  const char* how = "exit";
  int code = 0;
  if (g_timed_out) {
    how = "timeout";
  } else if (WIFSIGNALED(status)) {
    how = "signal";
    code = WTERMSIG(status);
  } else {
    code = WEXITSTATUS(status);
  }
  std::printf("%s %d %.9f %ld\n", how, code, seconds, static_cast<long>(usage.ru_maxrss));
  return 0;
}
