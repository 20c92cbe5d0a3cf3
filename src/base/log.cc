/*
 * Filters messages by level and sends each to the log file or to the console's error stream. One
 * LogStream, shared by the functions here, holds the file and a state. LogMsg tries the file only
 * in the healthy state, which a successful OpenLog sets and a failed write or a further open ends;
 * ResetLog starts over.
 */
#include "src/base/log.h"

#include <memory>

#include "platform/platform.h"

namespace prask {
namespace {

enum class LogState { kNotOpen, kHealthy, kFailed };

struct LogStream {
  LogState state = LogState::kNotOpen;
  std::unique_ptr<OutputFile> file;  // stays open once opened, also after a failed reopen
};

// Built on first use, so a message sent while other static objects are still being set up finds a
// ready LogStream.
LogStream& Log() {
  static LogStream log;
  return log;
}

}  // namespace

void LogMsg(int verbosity, int level, std::string_view label, std::string_view text) {
  if (verbosity < level) return;
  LogStream& log = Log();
  if (log.state == LogState::kHealthy) {
    std::string line;
    line.reserve(label.size() + text.size() + 2);
    line.append(label).append(text).append("\r\n");
    // Flushing after each message keeps the file current if the program stops abruptly, and shows
    // a write error at the message that met it.
    if (log.file->Write(line).ok && log.file->Flush().ok) return;
    log.state = LogState::kFailed;
    // This message was not written; it goes to standard error instead.
  }
  std::string line;
  line.reserve(label.size() + text.size() + 1);
  line.append(label).append(text).append("\n");
  Sys().console->Err(line);
}

void LogMsg(int verbosity, int level, std::string_view text) { LogMsg(verbosity, level, text, ""); }

void OpenLog(const std::string& name) {
  LogStream& log = Log();
  // The held file is not replaced, even after a failed write, so once a file was opened only
  // ResetLog makes another successful open possible.
  if (log.file != nullptr) {
    log.state = LogState::kFailed;
    return;
  }
  std::unique_ptr<OutputFile> file;
  if (Sys().fs->Create(name, 0644, &file).ok) {
    log.file = std::move(file);
    log.state = LogState::kHealthy;
  } else {
    log.state = LogState::kFailed;
  }
}

void CloseLog() {
  LogStream& log = Log();
  // The pointer and the state stay as they were, so call this after the last LogMsg.
  if (log.file != nullptr) log.file->Close();
}

void ResetLog() {
  LogStream& log = Log();
  if (log.file != nullptr) log.file->Close();
  log.file.reset();
  log.state = LogState::kNotOpen;
}

}  // namespace prask
