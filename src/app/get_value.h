// --get: what an INI file holds, on standard output, for shell scripts.
#pragma once

#include <string>

#include "src/base/log.h"

namespace prask {

// With `names` of two ("FILE.INI [section]key", "[]key" before the first
// header): prints the value of the first live key line of that section,
// followed by LF. With "FILE.INI [section]": every live key line of the
// first such section as key=value, one per line. With "FILE.INI" alone:
// every section header of the file, one per line, each name once. Returns
// 0, or 5 when there is nothing to print. The file is only read. With a
// wrong number of names (`name_count`) or a bad second name the usage goes
// to standard error; that, and a file that cannot be read, return 3.
int RunGet(const Logger& log, int name_count, const std::string& ini, const std::string& key_text);

}  // namespace prask
