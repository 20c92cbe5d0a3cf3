// IF conditions and one-line condition prefixes.
#pragma once

#include <cstddef>
#include <string_view>

#include "src/base/log.h"

namespace prask {

// Evaluates the IF line or one-line prefix `line` from *pos (callers pass 0).
// Leaves *pos past the words read: after a prefix, on the first character of
// the command that follows its operands. An operand (a group, a variable's
// name, a text, a path) may be quoted to hold blanks: see NextConditionWord.
bool EvalCondition(const Logger& log, std::string_view line, size_t* pos);

}  // namespace prask
