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

// All lines of `data`, split as LineReader does.
std::vector<std::string> SplitTextLines(std::string_view data);

}  // namespace prask
