// The plain walk: the search of the pass at verbosity 9, and the measure
// the command index is checked against.
#pragma once

#include <memory>

#include "src/ini/command_store.h"
#include "src/ini/search.h"

namespace prask {

// The walk over `commands`.
std::unique_ptr<CommandSearch> MakePlainWalk(CommandSet commands);

}  // namespace prask
