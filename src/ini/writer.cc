#include "src/ini/writer.h"

#include <cstring>

namespace prask {
namespace {

// Twice the block of the file's own buffer: a file buffered that way hands
// a block this large to the system at once instead of copying it again.
constexpr size_t kBlockSize = 1 << 17;

// Kept lines of this many bytes or more go to the file as they stand in the
// reader's buffer; fewer are gathered with the other lines.
constexpr size_t kStraightFrom = 1 << 14;

}  // namespace

IniWriter::IniWriter(OutputFile& file, std::string_view line_end, bool keep_layout)
    : file_(file), line_end_(line_end), keep_layout_(keep_layout), buffer_(kBlockSize) {}

// An internal error unwinds through here: what was written up to it still
// reaches the file, as it did without the writer.
IniWriter::~IniWriter() { Flush(); }

void IniWriter::OwnLine(std::string_view text, std::string_view tail, std::string_view end) {
  if (stretch_size_ > 0 || open_) Interrupt();
  if (used_ + text.size() + tail.size() + end.size() > buffer_.size()) {
    Spill(text, tail, end);
  } else {
    for (std::string_view piece : {text, tail, end}) {
      if (!piece.empty()) std::memcpy(buffer_.data() + used_, piece.data(), piece.size());
      used_ += piece.size();
    }
  }
  Count(text, tail, end.empty());
}

void IniWriter::EndStretch() {
  if (stretch_size_ == 0) return;
  const std::string_view stretch(stretch_begin_, stretch_size_);
  stretch_size_ = 0;
  if (stretch.size() < kStraightFrom) {
    Append(stretch);
    return;
  }
  Flush();
  file_.Write(stretch);
}

void IniWriter::EmptyLineBeforeNewHeader(bool normal_form_writes_one) {
  const bool write = keep_layout_ ? wrote_line_ && !last_blank_ : normal_form_writes_one;
  if (write) NewLine("");
}

void IniWriter::Interrupt() {
  EndStretch();
  if (open_) {
    // The line that had none gets a line end: a line follows it now.
    Append(line_end_);
    open_ = false;
  }
}

Status IniWriter::Write(std::string_view data) {
  EndStretch();
  Append(data);
  return Status::Ok();
}

void IniWriter::Append(std::string_view data) {
  if (used_ + data.size() > buffer_.size()) {
    Flush();
    if (data.size() >= buffer_.size()) {
      file_.Write(data);
      return;
    }
  }
  if (!data.empty()) std::memcpy(buffer_.data() + used_, data.data(), data.size());
  used_ += data.size();
}

Status IniWriter::Flush() {
  EndStretch();
  if (used_ > 0) file_.Write(std::string_view(buffer_.data(), used_));
  used_ = 0;
  return Status::Ok();
}

void IniWriter::Spill(std::string_view text, std::string_view tail, std::string_view end) {
  Append(text);
  Append(tail);
  Append(end);
}

}  // namespace prask
