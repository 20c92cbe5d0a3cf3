// Every diagnostic and progress message goes through a Logger: the run's
// verbosity and the sink its messages go to, passed to each routine that
// reports, so that a routine takes what it uses.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace prask {

// Where the messages of one run go: to the log file of /l= while one is open
// and healthy, else to the standard error stream (of the platform in use
// when a message is written). The log file gets CR LF line ends, standard
// error LF. A failed write to the log file sends that message and every
// later one to standard error.
class LogSink {
 public:
  LogSink() = default;
  ~LogSink() { Close(); }
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  // Opens the log file `name`, emptied, created with mode 0644. Opening
  // while a log file is open fails: that file keeps what it has and gets
  // nothing more. A failed open sends messages to standard error until a
  // later open succeeds. Nothing is reported either way.
  void Open(const std::string& name);

  // Writes `label`, `text` and a line end, flushed at once.
  void Write(std::string_view label, std::string_view text);

  // Flushes and closes the log file (program end); later messages go to
  // standard error.
  void Close();

 private:
  enum class State { kNotOpen, kHealthy, kFailed };
  State state_ = State::kNotOpen;
  std::unique_ptr<OutputFile> file_;  // stays open once opened, also after a failed reopen
};

// The design's LogMsg as a value: messages of a level up to the verbosity
// reach the sink. Cheap to copy; the sink must outlive it.
class Logger {
 public:
  Logger(LogSink& sink, int verbosity) : sink_(&sink), verbosity_(verbosity) {}

  int verbosity() const { return verbosity_; }
  // True when a message of `level` is shown, so that a costly trace can be
  // left unmade.
  bool Shows(int level) const { return verbosity_ >= level; }

  // Writes `label` and `text` as one message when the verbosity is at least
  // `level`.
  void Msg(int level, std::string_view label, std::string_view text = {}) const {
    if (Shows(level)) sink_->Write(label, text);
  }

  // The same sink at another verbosity (an ICM line's own /v).
  Logger At(int verbosity) const { return Logger(*sink_, verbosity); }

  LogSink& sink() const { return *sink_; }

 private:
  LogSink* sink_;
  int verbosity_;
};

}  // namespace prask
