// ICM batch files: one run of prask per line.
#pragma once

#include <string>

#include "src/prask_options.h"

namespace prask {

// Runs every line of the ICM file `name` with a copy of `options`.
void RunIcmFile(const RunOptions& options, const std::string& name);

}  // namespace prask
