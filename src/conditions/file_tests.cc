#include "src/conditions/file_tests.h"

#include <vector>

#include "platform/conventions.h"
#include "platform/platform.h"
#include "src/base/text.h"

namespace prask {
namespace {

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Looks for parts[index..] below `dir` ("" is the current directory). Every
// entry whose name matches without regard to case is tried, the exact
// spelling first, since a folder may hold both Data and DATA and only one of
// them may lead on.
bool FindFolded(const std::vector<std::string>& parts, size_t index, const std::string& dir, bool trailing_slash) {
  const std::string& part = parts[index];
  std::vector<std::string> candidates;
  if (part == "." || part == "..") {
    candidates.push_back(part);
  } else {
    std::vector<std::string> names;
    if (!Sys().fs->ListDirectory(dir, &names).ok) return false;
    for (const std::string& name : names) {
      if (name == part) candidates.push_back(name);
    }
    for (const std::string& name : names) {
      if (name != part && EqualUpper(name, part)) candidates.push_back(name);
    }
  }
  bool last = index + 1 == parts.size();
  for (const std::string& candidate : candidates) {
    std::string path = JoinPath(dir, candidate);
    if (last) {
      // A trailing / keeps its meaning: only a directory is found then.
      if (Sys().fs->Exists(trailing_slash ? path + "/" : path)) return true;
    } else if (FindFolded(parts, index + 1, path, trailing_slash)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool PathExists(const std::string& path) {
  if (path.empty() || path.find_first_of("*?") != std::string::npos) return false;
  if (Sys().fs->Exists(path)) return true;
  if (kNamesIgnoreCase) return false;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (parts.empty()) return false;
  return FindFolded(parts, 0, path[0] == '/' ? "/" : "", path.back() == '/');
}

}  // namespace prask
