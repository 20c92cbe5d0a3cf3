// GRP to GRI.
#pragma once

#include <string>

#include "src/prask_options.h"

namespace prask {

// Writes the GRI text of the group file `grp` to `gri`. Failures are
// reported as the converter's texts on standard output; returns false when
// any failure was reported.
bool DecompileGrp(const RunOptions& options, const std::string& grp, const std::string& gri);

}  // namespace prask
