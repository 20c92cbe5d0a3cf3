/*
 * Trims, splits, upper-cases and compares text. The trimming functions and NextWord return copies,
 * so a result does not depend on the life of the viewed text, while EqualUpper compares in place
 * without building upper-case copies.
 */
#include "src/base/text.h"

#include <cstring>

namespace prask {

std::string ltrim(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  return std::string(text.substr(begin));
}

std::string rtrim(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(0, end));
}

std::string alltrim(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string NextWord(std::string_view text, size_t* pos) {
  size_t p = *pos;
  if (p >= text.size()) return std::string();
  size_t end = p;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  // Repeated calls on "ab  cd" from 0 return "ab" and move *pos to 4, then "cd" and 6, then an
  // empty word with *pos left at 6.
  std::string word(text.substr(p, end - p));
  while (end < text.size() && IsBlank(text[end])) ++end;
  *pos = end;
  return word;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

// Eight bytes at a time, upper-cased only where they differ.
bool EqualUpper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    uint64_t x;
    uint64_t y;
    // memcpy reads eight bytes at any alignment. Byte order does not matter, as both words are
    // loaded alike and UpperWord changes each byte by itself.
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y && UpperWord(x) != UpperWord(y)) return false;
  }
  // The up to seven bytes left over: 11 bytes make one word and three single steps.
  for (; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

}  // namespace prask
