// The new INI file as the pass writes it.
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace prask {

// The line ends an INI file can get: CR LF, or LF alone for a file that had
// only those.
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";

// Gathers what the pass writes in a block of 128 KB and hands it to the file
// a block at a time, so that writing a line costs a copy rather than calls
// through the file's interface. Everything written reaches the file in the
// order written, at the latest when the writer flushes or goes. Failures of
// the file stick in the file and are left to its owner, so the writer's own
// calls always succeed.
class IniWriter final : public OutputFile {
 public:
  // Every line written ends in `line_end` (kCrLf or kLf).
  explicit IniWriter(OutputFile& file, std::string_view line_end = kCrLf);
  ~IniWriter() override;
  IniWriter(const IniWriter&) = delete;
  IniWriter& operator=(const IniWriter&) = delete;

  // Writes `text` and the line end.
  void Line(std::string_view text) {
    if (used_ + text.size() + 2 > buffer_.size()) {
      Spill(text);
      return;
    }
    if (!text.empty()) std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
    if (crlf_) buffer_[used_++] = '\r';
    buffer_[used_++] = '\n';
  }

  Status Write(std::string_view data) override;
  // Hands what is gathered to the file; the file itself is not flushed.
  Status Flush() override;
  Status Close() override { return Flush(); }
  std::string_view LineEnd() const override { return crlf_ ? kCrLf : kLf; }

 private:
  void Spill(std::string_view text);

  OutputFile& file_;
  bool crlf_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

// WriteLine for the writer: no call through the file's interface.
inline void WriteLine(IniWriter& out, std::string_view text) { out.Line(text); }

}  // namespace prask
