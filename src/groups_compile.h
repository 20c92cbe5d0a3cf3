// GRI to GRP.
#pragma once

#include <string>

#include "src/prask_options.h"

namespace prask {

// Builds the group file `grp` from the GRI text `gri`. Returns false when
// the GRP file was not written. Ends the program (EndProgram) with status 1
// or 2 on the failures that do so.
bool CompileGri(const RunOptions& options, const std::string& grp, const std::string& gri);

}  // namespace prask
