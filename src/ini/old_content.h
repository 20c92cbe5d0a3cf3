// What an INI rewrite learns of the file it replaces: the kind of text it
// holds before anything is written, and whether the new content came out
// the same.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace prask {

// The bytes of a text file's data: those before a first 0x1A byte.
struct OldText {
  bool HasNul = false;  // a NUL byte: not a text file
  bool HasLf = false;
  bool HasCr = false;
  // When counted: the line ends of each kind, as the line reader tells them
  // apart.
  size_t CrLfEnds = 0;
  size_t LfEnds = 0;
  size_t CrEnds = 0;
};

// Reads the data of `path` through `fs` into *text, counting its line ends
// when `count_line_ends`. Fails when the file cannot be opened or read.
Status ScanOldText(FileSystem& fs, const std::string& path, OldText* text, bool count_line_ends = false);

// The line end `text` (counted) uses most, for the lines a file kept as it
// was written gets: CR LF on a tie with it and for a file without any, LF
// on a tie of LF and CR.
std::string_view MostUsedLineEnd(const OldText& text);

// Passes every write on to `out` and compares it with the next bytes of
// `old`, so that at the end it is known whether the new content equals the
// old byte for byte. Reading `old` stops at the first difference, so a
// change early in a large file costs little.
class ComparingOutput final : public OutputFile {
 public:
  ComparingOutput(OutputFile& out, std::unique_ptr<ByteReader> old);
  Status Write(std::string_view data) override;
  Status Flush() override { return out_.Flush(); }
  Status Close() override { return out_.Close(); }
  // True when everything written equals the whole old content (a read
  // failure of `old` counts as a difference).
  bool Same();

 private:
  // Reads up to `size` bytes of `old` into buffer_; returns the count.
  size_t ReadOld(size_t size);

  OutputFile& out_;
  std::unique_ptr<ByteReader> old_;
  std::vector<char> buffer_;
  bool same_ = true;
};

}  // namespace prask
