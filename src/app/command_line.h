// The entry point: arguments into RunOptions and file names, the banner, and
// the table that picks one mode.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "src/base/log.h"
#include "src/base/options.h"

namespace prask {

// The file names of one command line. Two are kept; a third is counted in
// count but not stored, so every mode then sees a wrong number of names.
struct FileNames {
  std::string names[2];
  int count = 0;
  void Add(const std::string& name);
};

// Reads the arguments (without the program's own name) of a command line:
// options into *options, names into *names. Bad option letters and
// verbosity digits are reported on standard error; /l opens the log file.
// Messages go to `sink`, the log file it opens too.
void ReadArguments(const std::vector<std::string>& args, LogSink& sink, RunOptions* options, FileNames* names);

// Runs the mode that the options and the number of names select, or reports
// the wrong number of names at level 1. `open_icm_files` counts the ICM
// files open around this run: 0 for the command line, which alone shows the
// two level-9 traces of a GRP edit's temporary name. Returns true when the
// mode did what it was asked (warnings aside); a wrong number of names
// returns false.
bool RunMode(const RunOptions& options, const Logger& log, const FileNames& names, int open_icm_files);

// A whole run of the program; returns its exit status: 0, kExitNotDone when
// the mode did not do what it was asked, or the status a failure ended the
// program with.
int RunCommandLine(const std::vector<std::string>& args);

int PraskMain(int argc, char** argv);

}  // namespace prask
