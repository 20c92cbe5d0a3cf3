// Every diagnostic and progress message goes through LogMsg: to the log file
// while one is open and healthy, else to the standard error stream.
#pragma once

#include <string>
#include <string_view>

namespace prask {

// Writes `label`, `text` and a line end, flushed at once, when `verbosity`
// is at least `level`. The log file gets CR LF line ends, standard error LF.
// A failed write to the log file sends every later message to standard error.
void LogMsg(int verbosity, int level, std::string_view label, std::string_view text);
void LogMsg(int verbosity, int level, std::string_view text);

// Opens the log file `name`, emptied, created with mode 0644. Opening while
// a log file is open fails: that file keeps what it has and gets nothing
// more. A failed open sends messages to standard error until a later open
// succeeds. Nothing is reported either way.
void OpenLog(const std::string& name);

// Flushes and closes the log file (program end).
void CloseLog();

// Back to the state at program start (tests).
void ResetLog();

}  // namespace prask
