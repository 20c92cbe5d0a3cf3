// The command index: the search of the pass below verbosity 9.
//
// It answers the key-line search from tables: the newest command that
// decides without a value test, and for each value the newest command whose
// value test it passes. That gives the plain walk's choice and effects, but
// not its level-9 trace of every command of the section it meets ("SNum
// returns :" among others), so the index is for runs below verbosity 9.
#pragma once

#include <memory>

#include "src/ini/command_store.h"
#include "src/ini/search.h"

namespace prask {

// The index over `commands`, built at once.
std::unique_ptr<CommandSearch> MakeCommandIndex(CommandSet commands);

}  // namespace prask
