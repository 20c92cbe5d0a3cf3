// An environment for tests and fuzz targets, kept apart from the other
// fakes so that the fuzz build takes it without GoogleTest.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace prask {

// An environment held as a list of NAME=value entries, in order, looked up
// without regard to ASCII case, the first match winning.
class FakeEnvironment : public Environment {
 public:
  FakeEnvironment() = default;
  explicit FakeEnvironment(std::vector<std::pair<std::string, std::string>> entries) : entries_(std::move(entries)) {}

  std::optional<std::string> Get(std::string_view name) override;
  bool Set(std::string_view name, std::string_view value) override;

  std::vector<std::pair<std::string, std::string>>& entries() { return entries_; }
  bool refuse_set = false;  // Set fails while true

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace prask
