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
    : file_(file), line_end_(line_end), keep_layout_(keep_layout) {
  Room();
}

// An internal error unwinds through here: what was written up to it still
// reaches the file, as it did without the writer.
IniWriter::~IniWriter() { Flush(); }

void IniWriter::OwnLine(std::string_view text, std::string_view tail, std::string_view end) {
  if (stretch_size_ > 0 || open_) Interrupt();
  if (buffer_.size + text.size() + tail.size() + end.size() > buffer_.capacity) {
    Spill(text, tail, end);
  } else {
    for (std::string_view piece : {text, tail, end}) {
      if (!piece.empty()) std::memcpy(buffer_.bytes.get() + buffer_.size, piece.data(), piece.size());
      buffer_.size += piece.size();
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
  if (buffer_.size + data.size() > buffer_.capacity) {
    Flush();
    if (data.size() >= buffer_.capacity) {
      file_.Write(data);
      return;
    }
  }
  if (!data.empty()) std::memcpy(buffer_.bytes.get() + buffer_.size, data.data(), data.size());
  buffer_.size += data.size();
}

Status IniWriter::Flush() {
  EndStretch();
  if (buffer_.size > 0) {
    file_.WriteBlock(&buffer_);
    Room();
  }
  return Status::Ok();
}

void IniWriter::Room() {
  // The file may give back room of another size, or none.
  buffer_.size = 0;
  if (buffer_.capacity >= kBlockSize) return;
  buffer_.bytes.reset(new char[kBlockSize]);
  buffer_.capacity = kBlockSize;
}

void IniWriter::Spill(std::string_view text, std::string_view tail, std::string_view end) {
  Append(text);
  Append(tail);
  Append(end);
}

}  // namespace prask
