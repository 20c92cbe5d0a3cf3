// Run options as the tests use them.
#pragma once

#include "src/base/options.h"

namespace prask {

// The default run options at verbosity `level` (/v<level>).
inline RunOptions Verbosity(int level) {
  RunOptions options;
  options.Verbose = level;
  return options;
}

}  // namespace prask
