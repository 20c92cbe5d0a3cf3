// The shared corpus of real INI and GRP files (../shared/corpus beside the
// repository), as the corpus tests find it.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace prask {

// The names in the corpus folder `dir`, sorted; empty when it is missing.
inline std::vector<std::string> CorpusNames(const std::string& dir) {
  std::vector<std::string> names;
  if (!NativePlatform().fs->ListDirectory(dir, &names).ok) return {};
  std::sort(names.begin(), names.end());
  return names;
}

// A missing corpus skips a test on a developer's machine; where CI is set it
// fails the test, so that a run without the corpus cannot pass for one
// that checked it.
inline bool CorpusRequired() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

}  // namespace prask

// In a test body: ends the test when `names` is empty, as a skip or, under
// CI, as a failure.
#define PRASK_CORPUS_OR_SKIP(names, dir)                                                        \
  do {                                                                                          \
    if ((names).empty()) {                                                                      \
      if (::prask::CorpusRequired()) FAIL() << "CI is set and there is no corpus at " << (dir); \
      GTEST_SKIP() << "no corpus at " << (dir);                                                 \
    }                                                                                           \
  } while (false)
