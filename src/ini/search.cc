/*
 * Picks a search by verbosity and builds it, moving the command set on to the chosen maker.
 */
#include "src/ini/search.h"

#include "src/ini/search_index.h"
#include "src/ini/search_walk.h"

namespace prask {

SearchKind SearchFor(int verbosity) { return verbosity >= 9 ? SearchKind::kPlainWalk : SearchKind::kIndex; }

std::unique_ptr<CommandSearch> MakeCommandSearch(SearchKind kind, CommandSet commands) {
  // Any kind other than kPlainWalk gets the index.
  if (kind == SearchKind::kPlainWalk) return MakePlainWalk(std::move(commands));
  return MakeCommandIndex(std::move(commands));
}

}  // namespace prask
