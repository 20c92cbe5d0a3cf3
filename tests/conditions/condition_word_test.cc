/*
 * Reads words one after another from a condition line and checks each word together with the
 * position left behind. The position is carried from call to call, so an error in one step also
 * shifts the steps after it.
 */
#include "src/conditions/condition_word.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prask {
namespace {

// Each row: a text read from position 0, the words of successive calls and
// the position after each.
TEST(NextConditionWordTest, QuotedWordsHoldBlanksAndLoseTheirQuotes) {
  struct Step {
    std::string word;
    // Where the next word starts, after the closing quote and the white space that follows it.
    size_t pos;
  };
  struct Row {
    std::string name;
    std::string text;
    std::vector<Step> steps;
  };
  // In the first row the quotes stand at 0 and 13 and the blank at 14, so the next word starts at
  // 15. A quote opens a group only as the first character of a word.
  const std::vector<Row> rows = {
      {"a quoted group", "\"Domain Users\" +[a]b=c", {{"Domain Users", 15}, {"+[a]b=c", 22}}},
      {"tabs and runs of blanks stay inside", "\"a\t  b\"\t x", {{"a\t  b", 9}, {"x", 10}}},
      {"a path with blanks and backslashes",
       "\"C:\\Program Files\\App\\app.exe\" /b",
       {{"C:\\Program Files\\App\\app.exe", 31}, {"/b", 33}}},
      {"an empty quoted word", "\"\" x", {{"", 3}, {"x", 4}}},
      {"a quote never closed takes the rest", "\"Domain Users +[a]b=c ", {{"Domain Users +[a]b=c ", 22}, {"", 22}}},
      {"a lone quote at the end", "x \"", {{"x", 2}, {"", 3}, {"", 3}}},
      {"the word ends at its closing quote", "\"a b\"c d", {{"a b", 5}, {"c", 7}, {"d", 8}}},
      {"a quote inside a word is a character", "a\"b c\" d", {{"a\"b", 4}, {"c\"", 7}, {"d", 8}}},
      {"words without quotes as before", "IF  ENV\tUSER", {{"IF", 4}, {"ENV", 8}, {"USER", 12}, {"", 12}}},
      {"white space first gives an empty word", " \"a\"", {{"", 1}, {"a", 4}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    size_t pos = 0;
    for (size_t i = 0; i < row.steps.size(); ++i) {
      SCOPED_TRACE("call " + std::to_string(i + 1));
      EXPECT_EQ(NextConditionWord(row.text, &pos), row.steps[i].word);
      EXPECT_EQ(pos, row.steps[i].pos);
    }
  }
}

TEST(NextConditionWordTest, APositionAtOrPastTheEndStays) {
  // The text has three characters, so 3 is exactly its end and 9 lies beyond it. Neither may be
  // moved or read from.
  for (size_t start : {3u, 9u}) {
    SCOPED_TRACE(start);
    size_t pos = start;
    EXPECT_EQ(NextConditionWord("\"a\"", &pos), "");
    EXPECT_EQ(pos, start);
  }
}

}  // namespace
}  // namespace prask
