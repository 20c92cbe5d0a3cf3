/*
 * Routes each message by state_: to the log file while it is kHealthy, otherwise to the platform's
 * console. Write falls back on the first failed write or flush, a successful Open makes the state
 * healthy, and Close ends it. file_ is not released by any of them, so Open refuses once it has
 * succeeded.
 */
#include "src/base/log.h"

namespace prask {

void LogSink::Write(std::string_view label, std::string_view text) {
  if (state_ == State::kHealthy) {
    std::string line;
    line.reserve(label.size() + text.size() + 2);
    line.append(label).append(text).append("\r\n");
    if (file_->Write(line).ok && file_->Flush().ok) return;
    state_ = State::kFailed;
    // This message was not written; it goes to standard error instead.
  }
  std::string line;
  line.reserve(label.size() + text.size() + 1);
  line.append(label).append(text).append("\n");
  Sys().console->Err(line);
}

void LogSink::NoteHidden(std::string_view label, std::string_view text) {
  if (!hidden_) hidden_ = Message{std::string(label), std::string(text)};
}

Status LogSink::Open(const std::string& name) {
  if (file_ != nullptr) {
    state_ = State::kFailed;
    return Status::Error("a log file is open already");
  }
  std::unique_ptr<OutputFile> file;
  Status created = Sys().fs->Create(name, 0644, &file);
  if (created.ok) {
    file_ = std::move(file);
    state_ = State::kHealthy;
  } else {
    state_ = State::kFailed;
  }
  return created;
}

void LogSink::Close() {
  if (file_ != nullptr) file_->Close();
  // kNotOpen is left as it is; Write treats it like kFailed.
  if (state_ == State::kHealthy) state_ = State::kFailed;
}

}  // namespace prask
