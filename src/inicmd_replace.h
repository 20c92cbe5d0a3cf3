// The replace pass every INI line goes through first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "src/prask_options.h"

namespace prask {

// The first position (from 1) at or after `start` where `pattern` occurs in
// `text`, or 0; an empty pattern occurs nowhere.
size_t FindText(std::string_view text, std::string_view pattern, size_t start);

// `line` right-trimmed, with the replacements of ReplaceList that apply to
// its scope section applied in list order. `section` is the current section,
// upper-cased. Traces "Replacing: " and "    with : " at level 9 when the
// line changed.
std::string ReplaceLine(const RunOptions& options, std::string_view line, std::string_view section);

}  // namespace prask
