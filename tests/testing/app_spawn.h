// Starts the built prask binary as a child process that a test can watch,
// limit, hold back and kill while it runs. The child's standard output and
// error go to files, so it never blocks on a full pipe however long the test
// looks elsewhere; its standard input is empty.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/testing/fakes.h"

namespace prask {

// Holds children back until Open, so that several start prask at the same
// moment.
class StartGate {
 public:
  StartGate();
  ~StartGate();
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;

  // Lets every child waiting at the gate go on.
  void Open();

  // Called in a new child: waits until the gate is open.
  void Pass() const;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

struct ChildSetup {
  std::string cwd;                     // the child's working directory; empty: the test's own
  std::vector<std::string> env;        // NAME=value entries added to the environment
  long long file_size_limit = -1;      // >= 0: no file prask writes may grow beyond this many
                                       // bytes, and SIGXFSZ is ignored, so such a write fails with
                                       // EFBIG (standard output and error are not limited)
  const StartGate* gate = nullptr;     // the child waits there before it starts prask
  long long run_as = -1;               // >= 0: the child (forked by root) runs prask as this user and
                                       // group ID, with no other groups
  long long address_space_limit = -1;  // >= 0: prask may map no more than this many bytes (RLIMIT_AS)
};

class PraskChild {
 public:
  // Forks; the child sets itself up as `setup` says and runs prask `args`.
  PraskChild(const std::vector<std::string>& args, const ChildSetup& setup);
  // A child still running is killed and reaped.
  ~PraskChild();
  PraskChild(const PraskChild&) = delete;
  PraskChild& operator=(const PraskChild&) = delete;

  // Waits until the child's standard error holds `text`. False when the
  // child ended, or `timeout` passed, without it.
  bool WaitForErr(const std::string& text, std::chrono::milliseconds timeout);
  // True while the child has not ended.
  bool Running();
  // The child's process ID, to send it a signal.
  pid_t pid() const { return pid_; }
  void Kill();
  // Waits for the end: the exit status, or 128 + the number of the signal
  // that ended the child.
  int Wait();
  bool KilledBySignal(int signal_number);

  std::string Out() const;
  std::string Err() const;

  // True once the child waits for a file lock (as the system tells);
  // false when it ended, or `timeout` passed, before.
  bool WaitForLockWait(std::chrono::milliseconds timeout);

  // True once the child has stopped (SIGSTOP); false when it ended, or
  // `timeout` passed, before. Continue lets a stopped child go on.
  bool WaitForStop(std::chrono::milliseconds timeout);
  void Continue();

 private:
  void WaitForRelay();

  ScratchDir io_;
  pid_t pid_ = -1;
  pid_t relay_pid_ = -1;  // copies the output of a child with a size limit
  bool reaped_ = false;
  int wait_status_ = 0;
};

// Runs prask `args` to its end and returns the exit status; output and error
// go to *out and *err when given.
int RunToEnd(const std::vector<std::string>& args, const ChildSetup& setup, std::string* out = nullptr,
             std::string* err = nullptr);

}  // namespace prask
