// Every diagnostic and progress message goes through a Logger: the run's
// verbosity and the sink its messages go to, passed to each routine that
// reports, so that a routine takes what it uses.
#pragma once

#include <memory>
#include <optional>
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
  // later open succeeds. Nothing is reported either way; the caller may
  // say what the returned failure was.
  Status Open(const std::string& name);

  // Writes `label`, `text` and a line end, flushed at once.
  void Write(std::string_view label, std::string_view text);

  // Flushes and closes the log file (program end); later messages go to
  // standard error.
  void Close();

  // Keeps `label` and `text`, a level-1 message the verbosity hid, unless
  // one is kept already (see FailureScope).
  void NoteHidden(std::string_view label, std::string_view text);

 private:
  friend class FailureScope;
  struct Message {
    std::string label;
    std::string text;
  };

  enum class State { kNotOpen, kHealthy, kFailed };
  State state_ = State::kNotOpen;
  std::unique_ptr<OutputFile> file_;  // stays open once opened, also after a failed reopen
  std::optional<Message> hidden_;     // the first hidden level-1 message of the current scope
};

// LogMsg as a value: messages of a level up to the verbosity
// reach the sink. Cheap to copy; the sink must outlive it.
class Logger {
 public:
  Logger(LogSink& sink, int verbosity) : sink_(&sink), verbosity_(verbosity) {}

  int verbosity() const { return verbosity_; }
  // True when a message of `level` is shown, so that a costly trace can be
  // left unmade.
  bool Shows(int level) const { return verbosity_ >= level; }

  // Writes `label` and `text` as one message when the verbosity is at least
  // `level`. A hidden message of level 1 tells why a run fails: it is kept,
  // so that a failed run can still say it (FailureScope).
  void Msg(int level, std::string_view label, std::string_view text = {}) const {
    if (Shows(level)) {
      sink_->Write(label, text);
    } else if (level == 1) {
      sink_->NoteHidden(label, text);
    }
  }

  // As Msg, for a message that reports no failure (a warning of level 1):
  // it is never shown as the reason of a failed run.
  void Warn(int level, std::string_view label, std::string_view text = {}) const {
    if (Shows(level)) sink_->Write(label, text);
  }

  // The same sink at another verbosity (an ICM line's own /v).
  Logger At(int verbosity) const { return Logger(*sink_, verbosity); }

  LogSink& sink() const { return *sink_; }

 private:
  LogSink* sink_;
  int verbosity_;
};

// The span of one run, or of one line of an ICM batch: when it fails, the
// first level-1 message logged within it that its verbosity hid is shown
// after all, so that a failure is never silent. Scopes nest: an inner scope
// that showed its message leaves the outer one nothing more to show of it.
class FailureScope {
 public:
  explicit FailureScope(LogSink& sink) : sink_(sink), outer_(std::move(sink.hidden_)) { sink_.hidden_.reset(); }
  ~FailureScope() { sink_.hidden_ = std::move(outer_); }
  FailureScope(const FailureScope&) = delete;
  FailureScope& operator=(const FailureScope&) = delete;

  // The scope ends in a failure: shows its first hidden level-1 message, if
  // any, once.
  void Failed() {
    if (!sink_.hidden_) return;
    sink_.Write(sink_.hidden_->label, sink_.hidden_->text);
    sink_.hidden_.reset();
  }

 private:
  LogSink& sink_;
  std::optional<LogSink::Message> outer_;
};

}  // namespace prask
