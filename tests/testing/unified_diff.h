// The unified diff of two texts as one string, for tests that compare it.
#pragma once

#include <string>
#include <string_view>

#include "src/base/line_diff.h"

namespace prask {

// WriteUnifiedDiff gathered into a string; empty when the texts are equal.
inline std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view old_name,
                               std::string_view new_name) {
  std::string diff;
  WriteUnifiedDiff(before, after, old_name, new_name, [&](std::string_view piece) { diff.append(piece); });
  return diff;
}

}  // namespace prask
