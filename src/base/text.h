// The text helpers every reader of lines uses. White space is blank and tab
// only; upper-casing is ASCII only. Each returns a new text.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Eight bytes at once as UpperChar makes each: a byte below 0x80 whose low
// seven bits lie from 'a' to 'z' loses bit 5.
inline uint64_t UpperWord(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  const uint64_t low = word & ~kHigh;
  const uint64_t from_a = low + (0x80 - 'a') * kOnes;      // bit 7 set from 'a' on
  const uint64_t past_z = low + (0x80 - 'z' - 1) * kOnes;  // bit 7 set past 'z'
  const uint64_t small = from_a & ~past_z & ~word & kHigh;
  return word - (small >> 2);
}

// Equal after upper-casing both sides.
bool EqualUpper(std::string_view a, std::string_view b);

}  // namespace prask
