// Run options and loggers as the tests use them.
#pragma once

#include "src/base/log.h"
#include "src/base/options.h"

namespace prask {

// The default run options at verbosity `level` (/v<level>).
inline RunOptions Verbosity(int level) {
  RunOptions options;
  options.Verbose = level;
  return options;
}

// A logger at verbosity `level` whose messages go to the standard error of
// the platform in place (its sink never opens a log file).
inline Logger LogAt(int level) {
  static LogSink sink;
  return Logger(sink, level);
}

}  // namespace prask
