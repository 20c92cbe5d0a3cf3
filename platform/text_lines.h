// Line splitting shared by every reader of text: see LineReader for the rules.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace prask {

// Reads bytes into `buffer` (at most `size`); returns the count, 0 at the end,
// or -1 with the error stored in *error.
using ByteSource = std::function<long(char* buffer, size_t size, Status* error)>;

// A LineReader over any source of bytes, reading it in large blocks.
std::unique_ptr<LineReader> MakeLineReader(ByteSource source);

// A LineReader over bytes held in memory.
std::unique_ptr<LineReader> MakeStringLineReader(std::string data);

// Counts the line ends of a text as LineReader tells them apart (CR LF, LF
// alone, CR alone), its bytes given in pieces, in order. The bytes are the
// text's data: those before a 0x1A that ends it.
class LineEndCounter {
 public:
  void Add(std::string_view bytes);
  size_t CrLf() const { return pairs_; }
  size_t Lf() const { return lf_ - pairs_; }
  size_t Cr() const { return cr_ - pairs_; }

 private:
  size_t lf_ = 0;
  size_t cr_ = 0;
  size_t pairs_ = 0;        // a CR right before an LF
  bool cr_before_ = false;  // the last byte added is a CR
};

}  // namespace prask
