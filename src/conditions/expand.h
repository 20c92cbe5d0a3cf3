// %NAME% expansion.
#pragma once

#include <string>
#include <string_view>

#include "src/base/log.h"

namespace prask {

// `text` with every %NAME% replaced by the variable's value and %% by %.
// A value with characters the environment's code page lacks goes in with
// "?" for them, and level 3 says so.
std::string ExpandEnv(const Logger& log, std::string_view text);

}  // namespace prask
