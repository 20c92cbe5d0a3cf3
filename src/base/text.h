// The text helpers every reader of lines uses. White space is blank and tab
// only; upper-casing is ASCII only. Each returns a new text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace prask {

std::string alltrim(std::string_view text);
std::string ltrim(std::string_view text);
std::string rtrim(std::string_view text);

// The word from *pos up to the first blank or tab (empty when *pos stands on
// white space or at or past the end). Moves *pos past the word and the white
// space after it; leaves it alone when it stood at or past the end.
std::string NextWord(std::string_view text, size_t* pos);

std::string UpperCase(std::string_view text);

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal after upper-casing both sides.
bool EqualUpper(std::string_view a, std::string_view b);

}  // namespace prask
