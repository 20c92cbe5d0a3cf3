#include "src/base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prask {
namespace {

TEST(TrimTest, RemovesBlanksAndTabsOnTheirSideOnly) {
  struct Row {
    std::string in, all, left, right;
  };
  const std::vector<Row> rows = {
      {"", "", "", ""},
      {" ", "", "", ""},
      {"\t\t", "", "", ""},
      {" \t  ", "", "", ""},
      {"x", "x", "x", "x"},
      {"  x", "x", "x", "  x"},
      {"a b \t", "a b", "a b \t", "a b"},
      {" \t a b ", "a b", "a b ", " \t a b"},
      {" \ta b\t ", "a b", "a b\t ", " \ta b"},
      // Only blank and tab are white space: CR, LF and form feed stay.
      {"a\r", "a\r", "a\r", "a\r"},
      {"\n a \f", "\n a \f", "\n a \f", "\n a \f"},
      {"\v x", "\v x", "\v x", "\v x"},
      // Bytes from 0x80 up are ordinary.
      {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("input [" + row.in + "]");
    EXPECT_EQ(alltrim(row.in), row.all);
    EXPECT_EQ(ltrim(row.in), row.left);
    EXPECT_EQ(rtrim(row.in), row.right);
  }
}

TEST(TrimTest, KeepsEmbeddedNul) {
  // The explicit length is needed because a plain literal would end at the NUL. Of the five bytes,
  // the two outer blanks go and three remain.
  std::string text(" a\0b ", 5);
  EXPECT_EQ(alltrim(text), std::string("a\0b", 3));
}

// Each row: a text, a start position, then the words of successive calls
// with the position after each.
TEST(NextWordTest, ReadsWordsAndSkipsFollowingWhiteSpace) {
  struct Step {
    std::string word;
    size_t pos;
  };
  struct Row {
    std::string name;
    std::string text;
    size_t start;
    std::vector<Step> steps;
  };
  // The position ends up on the next word, not just behind the current one: in the first row IF
  // ends at 2, both blanks are passed, and the next call starts at 4. White space is skipped only
  // after a word, which is why a leading blank yields an empty word first.
  const std::vector<Row> rows = {
      {"condition line", "IF  ENV\tUSER = X", 0, {{"IF", 4}, {"ENV", 8}, {"USER", 13}, {"=", 15}, {"X", 16}, {"", 16}}},
      {"white space at the start gives an empty word", " abc", 0, {{"", 1}, {"abc", 4}, {"", 4}}},
      {"position past the end stays", "abc", 7, {{"", 7}, {"", 7}}},
      {"position at the end stays", "abc", 3, {{"", 3}}},
      {"empty text", "", 0, {{"", 0}}},
      {"start inside a word", "abcd ef", 2, {{"cd", 5}, {"ef", 7}}},
      {"trailing white space is passed", "a \t ", 0, {{"a", 4}, {"", 4}}},
      {"CR is part of a word", "a\rb c", 0, {{"a\rb", 4}, {"c", 5}}},
      {"tabs and blanks mixed", "\t\tx", 0, {{"", 2}, {"x", 3}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    size_t pos = row.start;
    for (size_t i = 0; i < row.steps.size(); ++i) {
      SCOPED_TRACE("call " + std::to_string(i + 1));
      EXPECT_EQ(NextWord(row.text, &pos), row.steps[i].word);
      EXPECT_EQ(pos, row.steps[i].pos);
    }
  }
}

TEST(NextWordTest, RestOfLineFromPositionIsWhatFollows) {
  // Two calls use up the command and the path with the blanks behind them. What is left must keep
  // its trailing blanks, since they may belong to the value.
  const std::string line = "IFEXISTFILE \t X.INI   +[a]b=c  ";
  size_t pos = 0;
  NextWord(line, &pos);
  NextWord(line, &pos);
  EXPECT_EQ(line.substr(pos), "+[a]b=c  ");
}

TEST(UpperCaseTest, AsciiLettersOnly) {
  struct Row {
    std::string in, out;
  };
  const std::vector<Row> rows = {
      {"", ""},
      {"IfMember_\xE4", "IFMEMBER_\xE4"},
      {"az AZ 09 `{@[", "AZ AZ 09 `{@["},
      {"\xE4\xF6\xFC\xDF", "\xE4\xF6\xFC\xDF"},
      {"mIxEd\tcase", "MIXED\tCASE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(UpperCase(row.in), row.out);
  }
}

TEST(EqualUpperTest, WholeTextsWithoutRegardToAsciiCase) {
  struct Row {
    std::string a, b;
    bool equal;
  };
  // Lengths must agree too, so a prefix such as IF does not equal IFMEMBER. The backquote and the
  // brace differ from their partners by 0x20, just as a lower-case letter does from its capital,
  // and must still not fold.
  const std::vector<Row> rows = {
      {"if", "IF", true}, {"Path", "PATH", true}, {"IF", "IFMEMBER", false}, {"IFMEMBER", "IF", false},
      {"", "", true},     {"", "A", false},       {"\xE4", "\xC4", false},  // no folding beyond ASCII
      {"`", "@", false},                                                    // neighbours of the letter ranges
      {"{", "[", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.a + " / " + row.b);
    EXPECT_EQ(EqualUpper(row.a, row.b), row.equal);
  }
}

// Texts long enough to be compared eight bytes at a time: every byte value
// against every other, at each place of a word and in the bytes after the
// last whole word, as UpperChar decides.
TEST(EqualUpperTest, EveryBytePairInLongTexts) {
  const std::string base = "[386Enh.WS000045] device";  // 24 bytes: three words
  for (size_t at : {size_t{0}, size_t{5}, size_t{7}, size_t{16}, size_t{23}}) {
    for (int x = 0; x < 256; ++x) {
      for (int y = 0; y < 256; ++y) {
        std::string a = base;
        std::string b = base;
        a[at] = static_cast<char>(x);
        b[at] = static_cast<char>(y);
        const bool expected = UpperChar(a[at]) == UpperChar(b[at]);
        if (EqualUpper(a, b) != expected || EqualUpper(a + "tail", b + "TAIL") != expected) {
          ADD_FAILURE() << "bytes " << x << " and " << y << " at " << at;
          return;
        }
      }
    }
  }
}

TEST(UpperWordTest, UpperCasesEachByteAsUpperChar) {
  for (int c = 0; c < 256; ++c) {
    for (int k = 0; k < 8; ++k) {
      // The byte among neighbours that change case and ones that do not.
      unsigned char bytes[8] = {'a', 'Z', '{', 0xE4, '`', 'z', '@', 'm'};
      bytes[k] = static_cast<unsigned char>(c);
      uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word |= static_cast<uint64_t>(bytes[i]) << (8 * i);
      const uint64_t upper = UpperWord(word);
      for (int i = 0; i < 8; ++i) {
        const char expected = UpperChar(static_cast<char>(bytes[i]));
        ASSERT_EQ(static_cast<char>(upper >> (8 * i)), expected) << "byte " << c << " at " << k;
      }
    }
  }
}

}  // namespace
}  // namespace prask
