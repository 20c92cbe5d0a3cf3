/*
 * Cuts a path into four parts that, joined in the order drive, dir, name, ext, give it back
 * unchanged.
 */
#include "platform/path.h"

namespace prask {

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    parts.drive = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  size_t slash = rest.find_last_of("\\/");
  if (slash != std::string_view::npos) {
    parts.dir = std::string(rest.substr(0, slash + 1));
    rest.remove_prefix(slash + 1);
  }
  // Sought only after the directory is cut off, so "a.b/c" has no extension; ".ini" is all
  // extension.
  size_t dot = rest.rfind('.');
  if (dot != std::string_view::npos) {
    parts.ext = std::string(rest.substr(dot));
    rest = rest.substr(0, dot);
  }
  parts.name = std::string(rest);
  return parts;
}

}  // namespace prask
