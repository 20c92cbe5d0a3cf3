// --get: one value of an INI file on standard output, for shell scripts.
#pragma once

#include <string>

#include "src/base/log.h"

namespace prask {

// Prints the value of `key_text` ("[section]key", "[]key" before the first
// header) in `ini`, followed by LF, and returns 0; returns 5, printing
// nothing, when `ini` has no such live key line. The file is only read.
// With a wrong number of names (`name_count`) or a bad `key_text` the usage
// goes to standard error; that, and a file that cannot be read, return 3.
int RunGet(const Logger& log, int name_count, const std::string& ini, const std::string& key_text);

}  // namespace prask
