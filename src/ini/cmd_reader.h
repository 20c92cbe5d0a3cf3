// Reads a whole CMD file into the command store.
#pragma once

#include <string>

#include "src/base/options.h"

namespace prask {

// Empties CommandList, then reads `name` line by line: expansion, comments,
// IF/ELSE/ENDIF blocks, one-line conditions, and every command to be carried
// out through ParseCmdLine. Returns false when the file cannot be opened
// (reported at level 1 as "Can't open CMD-File: ") or a read fails before
// its end ("Can't read CMD-File: ", then "Problem: " with the system's
// error text); the commands stored before a failed read stay in the lists,
// and the caller is not to carry them out.
bool ReadCmdFile(const RunOptions& options, const std::string& name);

}  // namespace prask
