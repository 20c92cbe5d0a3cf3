/*
 * Get and Set walk the same list from the front, so Set changes the very entry that Get would
 * return.
 */
#include "tests/testing/fake_environment.h"

#include "src/base/text.h"

namespace prask {

std::optional<std::string> FakeEnvironment::Get(std::string_view name) {
  for (const auto& entry : entries_) {
    if (EqualUpper(entry.first, name)) return entry.second;
  }
  return std::nullopt;
}

bool FakeEnvironment::Set(std::string_view name, std::string_view value) {
  if (refuse_set) return false;
  for (auto& entry : entries_) {
    if (EqualUpper(entry.first, name)) {
      // The entry keeps its place and its name's spelling.
      entry.second = std::string(value);
      return true;
    }
  }
  entries_.emplace_back(std::string(name), std::string(value));
  return true;
}

}  // namespace prask
