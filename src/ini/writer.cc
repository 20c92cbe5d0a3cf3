#include "src/ini/writer.h"

namespace prask {
namespace {

// Twice the block of the file's own buffer: a file buffered that way hands
// a block this large to the system at once instead of copying it again.
constexpr size_t kBlockSize = 1 << 17;

}  // namespace

IniWriter::IniWriter(OutputFile& file, std::string_view line_end)
    : file_(file), crlf_(line_end == kCrLf), buffer_(kBlockSize) {}

// An internal error unwinds through here: what was written up to it still
// reaches the file, as it did without the writer.
IniWriter::~IniWriter() { Flush(); }

Status IniWriter::Write(std::string_view data) {
  if (used_ + data.size() > buffer_.size()) {
    Flush();
    if (data.size() >= buffer_.size()) {
      file_.Write(data);
      return Status::Ok();
    }
  }
  if (!data.empty()) std::memcpy(buffer_.data() + used_, data.data(), data.size());
  used_ += data.size();
  return Status::Ok();
}

Status IniWriter::Flush() {
  if (used_ > 0) file_.Write(std::string_view(buffer_.data(), used_));
  used_ = 0;
  return Status::Ok();
}

void IniWriter::Spill(std::string_view text) {
  Write(text);
  Write(LineEnd());
}

}  // namespace prask
