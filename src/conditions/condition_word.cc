#include "src/conditions/condition_word.h"

#include "src/base/text.h"

namespace prask {
namespace {

constexpr char kQuote = '"';

}  // namespace

std::string NextConditionWord(std::string_view text, size_t* pos) {
  size_t p = *pos;
  if (p >= text.size() || text[p] != kQuote) return NextWord(text, pos);
  const size_t close = text.find(kQuote, p + 1);
  const size_t word_end = close == std::string_view::npos ? text.size() : close;
  std::string word(text.substr(p + 1, word_end - p - 1));
  size_t end = close == std::string_view::npos ? text.size() : close + 1;
  while (end < text.size() && IsBlank(text[end])) ++end;
  *pos = end;
  return word;
}

}  // namespace prask
