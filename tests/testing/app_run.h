// Runs the built prask binary as a separate process, for what only a whole
// process shows: exit statuses, the two output streams, files left behind.
#pragma once

#include <string>
#include <vector>

namespace prask {

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs prask with `args` in directory `cwd`, standard input from `input`.
// `env` entries (NAME=value) are added to the environment.
ProcessResult RunPrask(const std::vector<std::string>& args, const std::string& cwd, const std::string& input = "",
                       const std::vector<std::string>& env = {});

}  // namespace prask
