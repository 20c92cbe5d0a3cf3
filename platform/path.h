// Splitting file names the way backup names and the group converters need:
// both "\" and "/" separate directories.
#pragma once

#include <string>
#include <string_view>

namespace prask {

struct PathParts {
  std::string drive;  // "C:" when the second character is a colon, else empty
  std::string dir;    // up to and including the last "\" or "/", else empty
  std::string name;   // the file part up to its last dot
  std::string ext;    // from the last dot of the file part on, dot included
};

PathParts SplitPath(std::string_view path);

}  // namespace prask
