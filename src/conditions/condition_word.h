// The operands of IF lines and one-line conditions: groups, variable names,
// texts and paths, which may hold blanks when they are quoted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace prask {

// The word from *pos, as NextWord reads it, except that a word beginning
// with a double quote runs to the next double quote, blanks and tabs
// included, and the quotes are not part of it (`"Domain Users"` gives
// Domain Users, `""` an empty word); a quote that is never closed takes the
// rest of the text. Moves *pos past the word, its closing quote and the
// white space after it; leaves it alone when it stood at or past the end.
std::string NextConditionWord(std::string_view text, size_t* pos);

}  // namespace prask
