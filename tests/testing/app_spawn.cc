#include "tests/testing/app_spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <stdexcept>
#include <thread>

#include "tests/testing/processes.h"

namespace prask {
namespace {

// How often WaitForErr looks at the error file.
constexpr long kPollNanoseconds = 200 * 1000;

void Nap() {
  struct timespec pause = {0, kPollNanoseconds};
  ::nanosleep(&pause, nullptr);
}

int OpenForChild(const std::string& path, int flags) {
  // Close-on-exec keeps these descriptors out of the binary; the copies `dup2` makes at 0, 1 and 2
  // do not inherit the flag.
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  return fd;
}

// Copies what comes through the pipes `from` into the files `to` until
// every pipe has ended (runs in a process of its own).
[[noreturn]] void Relay(int from[2], int to[2]) {
  // Write ends of other pipes (another child's, a start gate's) must not
  // stay open here, or their readers would never see the end.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != from[0] && fd != from[1] && fd != to[0] && fd != to[1]) ::close(fd);
  }
  struct pollfd fds[2] = {{from[0], POLLIN, 0}, {from[1], POLLIN, 0}};
  int open_pipes = 2;
  char buffer[1 << 14];
  while (open_pipes > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      ::_exit(1);
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN, because a closed pipe may report only POLLHUP. `poll`
      // skips entries with a negative descriptor, which is how a finished pipe drops out.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open_pipes;
        continue;
      }
      // A write may take less than asked: if 10000 of 16384 bytes go out, the next round sends the
      // other 6384.
      for (ssize_t done = 0; done < n;) {
        ssize_t w = ::write(to[i], buffer + done, static_cast<size_t>(n - done));
        if (w < 0 && errno != EINTR) ::_exit(1);
        if (w > 0) done += w;
      }
    }
  }
  ::_exit(0);
}

}  // namespace

StartGate::StartGate() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  read_fd_ = fds[0];
  write_fd_ = fds[1];
}

StartGate::~StartGate() {
  Open();
  ::close(read_fd_);
}

void StartGate::Open() {
  if (write_fd_ >= 0) ::close(write_fd_);
  // The -1 makes a second call harmless, as when the destructor follows an explicit `Open`.
  write_fd_ = -1;
}

void StartGate::Pass() const {
  // The gate opens when the last write end closes, the child's own copy too.
  if (write_fd_ >= 0) ::close(write_fd_);
  // No byte is expected. End of file is the signal, and it reaches all waiting children at once,
  // where a written byte would release just one.
  char byte;
  for (;;) {
    ssize_t n = ::read(read_fd_, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) return;
  }
}

PraskChild::PraskChild(const std::vector<std::string>& args, const ChildSetup& setup) {
  int in = OpenForChild("/dev/null", O_RDONLY);
  int out = OpenForChild(io_.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  int err = OpenForChild(io_.File("err"), O_WRONLY | O_CREAT | O_TRUNC);
  if (setup.file_size_limit >= 0) {
    // The limit would cut the output files short too; the child writes to
    // pipes instead, and a relay process fills the files.
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    relay_pid_ = ::fork();
    if (relay_pid_ < 0) throw std::runtime_error("fork failed");
    if (relay_pid_ == 0) {
      ::close(out_pipe[1]);
      ::close(err_pipe[1]);
      int from[2] = {out_pipe[0], err_pipe[0]};
      int to[2] = {out, err};
      Relay(from, to);
    }
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    ::close(out);
    ::close(err);
    out = out_pipe[1];
    err = err_pipe[1];
  }
  std::string binary = PRASK_BINARY;
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env = setup.env;

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (setup.gate != nullptr) setup.gate->Pass();
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0) ::_exit(126);
    for (std::string& entry : env) ::putenv(const_cast<char*>(entry.c_str()));
    if (setup.file_size_limit >= 0) {
      // An ignored signal stays ignored across exec.
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(setup.file_size_limit);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (setup.address_space_limit >= 0) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(setup.address_space_limit);
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (setup.run_as >= 0) {
      // Opened while still root: the build may lie in a folder the other
      // user cannot enter (mktemp -d makes it 0700), and a program run
      // from its descriptor is not looked up by its name.
      const int program = ::open(binary.c_str(), O_RDONLY | O_CLOEXEC);
      const auto id = static_cast<uid_t>(setup.run_as);
      if (program < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(id) != 0 || ::setuid(id) != 0) ::_exit(126);
      ::fexecve(program, argv.data(), environ);
      ::_exit(127);
    }
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  ::close(err);
}

PraskChild::~PraskChild() {
  if (!reaped_) {
    // SIGKILL also ends a stopped child, so the wait that follows cannot hang on one.
    Kill();
    Wait();
  }
}

bool PraskChild::WaitForErr(const std::string& text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Looked at once more after the child ended: it may have written the
    // text just before.
    bool running = Running();
    if (Err().find(text) != std::string::npos) return true;
    // The time is checked after the text, so even a zero timeout gets one look.
    if (!running || std::chrono::steady_clock::now() > end) return false;
    Nap();
  }
}

bool PraskChild::WaitForLockWait(std::chrono::milliseconds timeout) {
  // The `prask::` prefix selects the free function; without it the name would mean this method.
  return !reaped_ && prask::WaitForLockWait(pid_, -1, timeout);
}

bool PraskChild::WaitForStop(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!reaped_) {
    int status = 0;
    // WUNTRACED makes `waitpid` report a stop as well as an end. After a stop the child is still
    // unreaped and stays stopped until `Continue`.
    const pid_t got = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (got == pid_) {
      if (WIFSTOPPED(status)) return true;
      // Stored only for a real end, so that `Wait` never decodes a stop as an exit status.
      wait_status_ = status;
      reaped_ = true;
      WaitForRelay();
      return false;
    }
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void PraskChild::Continue() {
  if (!reaped_) ::kill(pid_, SIGCONT);
}

bool PraskChild::Running() {
  if (reaped_) return false;
  // Asking can reap the child, so the status is kept for a later `Wait`.
  pid_t got = ::waitpid(pid_, &wait_status_, WNOHANG);
  if (got == pid_) {
    reaped_ = true;
    WaitForRelay();
  }
  return !reaped_;
}

void PraskChild::WaitForRelay() {
  // The output is complete once the relay has copied all of it.
  while (relay_pid_ > 0) {
    int relay_status = 0;
    pid_t got = ::waitpid(relay_pid_, &relay_status, 0);
    // Clearing the pid makes later calls return at once.
    if (got == relay_pid_ || (got < 0 && errno != EINTR)) relay_pid_ = -1;
  }
}

void PraskChild::Kill() {
  if (!reaped_) ::kill(pid_, SIGKILL);
}

int PraskChild::Wait() {
  // Skipped when the child is already reaped, so repeated calls give the same result.
  while (!reaped_) {
    pid_t got = ::waitpid(pid_, &wait_status_, 0);
    if (got == pid_) reaped_ = true;
    if (got < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  WaitForRelay();
  if (WIFEXITED(wait_status_)) return WEXITSTATUS(wait_status_);
  return 128 + WTERMSIG(wait_status_);
}

bool PraskChild::KilledBySignal(int signal_number) {
  Wait();
  // Tells a death by signal 9 from a plain exit with status 137, which `Wait` returns alike.
  return WIFSIGNALED(wait_status_) && WTERMSIG(wait_status_) == signal_number;
}

std::string PraskChild::Out() const { return ReadFileBytes(io_.File("out")); }

// May be read while the child runs, as `WaitForErr` does, but the text is sure to be complete only
// after `Wait`.
std::string PraskChild::Err() const { return ReadFileBytes(io_.File("err")); }

int RunToEnd(const std::vector<std::string>& args, const ChildSetup& setup, std::string* out, std::string* err) {
  PraskChild child(args, setup);
  // Must come before the reads, so that both outputs are complete.
  int status = child.Wait();
  if (out != nullptr) *out = child.Out();
  if (err != nullptr) *err = child.Err();
  return status;
}

}  // namespace prask
