// The GRP edit: decompile into a temporary GRI file, edit it as an INI file,
// compile it back.
#pragma once

#include <string>

#include "src/base/log.h"
#include "src/base/options.h"

namespace prask {

// Edits the group file `grp` with the CMD file `cmd`. Stops at the first
// step that fails; the GRP file is rewritten only after the decompile and the
// edit succeeded, and not at all when the CMD file gives no command. The
// temporary file (and its INI backup) is removed in every case. Holds the
// edit lock of the group file from the decompile to the end of the compile,
// so edits of one group file by several processes follow one another. `traces`
// says whether the two level-9 traces of the temporary name are shown.
// Returns true when every step did what it was asked (a CMD file without
// commands included).
bool RunGrpCmd(const RunOptions& options, const Logger& log, const std::string& grp, const std::string& cmd,
               bool traces);

}  // namespace prask
