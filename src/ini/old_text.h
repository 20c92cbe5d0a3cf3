// What kind of text an INI file holds, learnt before anything is written:
// binary data is not edited, and a file of LF line ends keeps them.
#pragma once

#include <cstddef>
#include <string_view>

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

// Reads the data of `bytes` to its end into *text, counting its line ends
// when `count_line_ends`. Fails when reading fails.
Status ScanOldText(ByteReader& bytes, OldText* text, bool count_line_ends = false);

// The line end `text` (counted) uses most, for the lines a file kept as it
// was written gets: CR LF on a tie with it and for a file without any, LF
// on a tie of LF and CR.
std::string_view MostUsedLineEnd(const OldText& text);

}  // namespace prask
