// The new INI file as the pass writes it.
#pragma once

#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace prask {

// The line ends an INI file can get: CR LF, or LF alone for a file that had
// only those; a file kept as written may use CR alone.
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";
constexpr std::string_view kCr = "\r";

// Gathers what the pass writes and hands it to the file in large pieces, so
// that writing a line costs a copy rather than calls through the file's
// interface; lines the pass leaves as they stand are not even copied one by
// one: a run of them goes to the file in one piece, straight from the
// reader's buffer when it is large. Everything
// written reaches the file in the order written, at the latest when the
// writer flushes or goes. Failures of the file stick in the file and are left
// to its owner, so the writer's own calls always succeed.
class IniWriter final : public OutputFile {
 public:
  // The lines the pass makes end in `line_end` (kCrLf, kLf or kCr). With
  // `keep_layout`, the file keeps the layout it was written in: see
  // EmptyLineBeforeNewHeader, and a last line read without a line end gets
  // `line_end` only when a line is written after it.
  explicit IniWriter(OutputFile& file, std::string_view line_end = kCrLf, bool keep_layout = false);
  ~IniWriter() override;
  IniWriter(const IniWriter&) = delete;
  IniWriter& operator=(const IniWriter&) = delete;

  // A line the pass makes: `text` and the line end of new lines.
  void NewLine(std::string_view text) { OwnLine(text, {}, line_end_); }

  // A line of `text` and `tail` with a line end of its own (`end`; none for
  // the last line of a file without a final line end).
  void OwnLine(std::string_view text, std::string_view tail, std::string_view end);

  // A line as it stands in the reader's buffer: `size` bytes at `text`
  // (a line of ReadRawLine, or a part of one up to its end), then its line
  // end of `end_size` bytes. Lines kept right after each other in the
  // buffer are written in one piece when the run ends: at the next line
  // that is not kept so, or at EndStretch, which must come before the views
  // end. (Taken apart, so that the caller hands over the parts it holds:
  // a view put together and read back at once would wait for its stores.)
  void Keep(const char* text, size_t size, size_t end_size) {
    if (open_) Interrupt();
    if (stretch_size_ > 0 && stretch_begin_ + stretch_size_ != text) EndStretch();
    if (stretch_size_ == 0) stretch_begin_ = text;
    stretch_size_ += size + end_size;
    Count(std::string_view(text, size), {}, end_size == 0);
  }

  // Whole lines as they stand in the reader's buffer, `size` bytes at
  // `text` ending in a line end, kept as Keep keeps one; `last_blank`: the
  // last of them holds only blanks and tabs.
  void KeepLines(const char* text, size_t size, bool last_blank) {
    if (open_) Interrupt();
    if (stretch_size_ > 0 && stretch_begin_ + stretch_size_ != text) EndStretch();
    if (stretch_size_ == 0) stretch_begin_ = text;
    stretch_size_ += size;
    wrote_line_ = true;
    last_blank_ = last_blank;
    open_ = false;
  }

  // Writes the lines kept so far; their views may end afterwards.
  void EndStretch();

  // Before a header the pass adds (a new section, or a live header for the
  // additions of a section that was deleted or commented out): one empty
  // line. In the normal form only when `normal_form_writes_one`; keeping the
  // layout, unless nothing has been written yet or the last line written is
  // blank.
  void EmptyLineBeforeNewHeader(bool normal_form_writes_one);

  // Bytes that are no line of their own (a byte-order mark, the bytes after
  // the data).
  Status Write(std::string_view data) override;
  // Hands what is gathered to the file; the file itself is not flushed.
  Status Flush() override;
  Status Close() override { return Flush(); }
  std::string_view LineEnd() const override { return line_end_; }

 private:
  // Before a line that is not kept in the buffer: the kept lines are
  // written, and a last line without a line end gets one.
  void Interrupt();
  void Append(std::string_view data);
  // Empty room of at least the writer's block size in buffer_.
  void Room();
  void Spill(std::string_view text, std::string_view tail, std::string_view end);
  // Notes that a line of `text` and `tail` was written, without a line end
  // when `open`.
  void Count(std::string_view text, std::string_view tail, bool open) {
    wrote_line_ = true;
    // Only the layout kept asks whether the last line is blank.
    if (keep_layout_) last_blank_ = IsBlankText(text) && IsBlankText(tail);
    open_ = open;
  }
  static bool IsBlankText(std::string_view text) {
    for (char c : text) {
      if (c != ' ' && c != '\t') return false;
    }
    return true;
  }

  OutputFile& file_;
  std::string_view line_end_;
  bool keep_layout_;
  // What is gathered; handed to the file whole (OutputFile::WriteBlock).
  ByteBlock buffer_;
  // The lines kept in the reader's buffer, not written yet.
  const char* stretch_begin_ = nullptr;
  size_t stretch_size_ = 0;
  bool wrote_line_ = false;  // some line has been written
  bool last_blank_ = false;  // the last line written holds only blanks and tabs
  bool open_ = false;        // the last line written has no line end (yet)
};

}  // namespace prask
