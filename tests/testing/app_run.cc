/*
 * Runs the binary to completion in a forked child whose three standard streams are files in a
 * scratch folder. The parent only waits and then reads the files back, so output of any length
 * cannot block the child as a full pipe would.
 */
#include "tests/testing/app_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/testing/fakes.h"

namespace prask {

ProcessResult RunPrask(const std::vector<std::string>& args, const std::string& cwd, const std::string& input,
                       const std::vector<std::string>& env) {
  ScratchDir io;
  WriteFileBytes(io.File("in"), input);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = ::open(io.File("in").c_str(), O_RDONLY);
    int out = ::open(io.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(io.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Status 126 reports failed setup and 127 a failed exec. `_exit` runs no destructors, so the
    // child leaves the parent's `io` alone.
    if (in < 0 || out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const std::string& entry : env) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    std::string binary = PRASK_BINARY;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ProcessResult result;
  // A child ended by SIGKILL (9) gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = ReadFileBytes(io.File("out"));
  result.err = ReadFileBytes(io.File("err"));
  return result;
}

}  // namespace prask
