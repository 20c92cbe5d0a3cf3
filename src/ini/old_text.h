// What kind of text an INI file holds, learnt before anything is written:
// binary data is not edited, and a file of LF line ends keeps them.
#pragma once

#include "platform/platform.h"

namespace prask {

// The bytes of a text file's data: those before a first 0x1A byte.
struct OldText {
  bool HasNul = false;  // a NUL byte: not a text file
  bool HasLf = false;
  bool HasCr = false;
};

// Reads the data of `bytes` to its end into *text. Fails when reading fails.
Status ScanOldText(ByteReader& bytes, OldText* text);

}  // namespace prask
