// The file test of the conditions.
#pragma once

#include <string>

namespace prask {

// True when `path` names an existing file or directory, whatever its kind.
// The path is tried as given; when that finds nothing, each component (the
// parts between `/` separators) is matched without regard to ASCII case, so
// the upper-cased X.INI finds x.ini. An empty path, or one holding `*` or
// `?`, never exists. Nothing is opened.
bool PathExists(const std::string& path);

}  // namespace prask
