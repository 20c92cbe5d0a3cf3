// All lines of a text at once, for tests that compare them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text_lines.h"

namespace prask {

// All lines of `data`, split as LineReader does.
inline std::vector<std::string> SplitTextLines(std::string_view data) {
  std::vector<std::string> lines;
  auto reader = MakeStringLineReader(std::string(data));
  std::string line;
  while (reader->ReadLine(&line)) lines.push_back(line);
  return lines;
}

}  // namespace prask
