/*
 * Checks how one command line becomes a stored command or replacement. SplitCmdLine is tested
 * alone for cutting the text into section, key and value. ParseCmdLine is then tested with the
 * mark and the command character in front, and what it stored is read back through the dump
 * helpers. The last tests fix the order of trace and messages on the console.
 */
#include "src/ini/cmd_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/ini/command_store.h"
#include "tests/testing/fakes.h"
#include "tests/testing/command_dump.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

class ParseTest : public ::testing::Test {
 protected:
  TestPlatform platform_;
};

// The section runs through the first ], and = counts only after it, so [a=b]c=d gives [a=b], c and
// d. Text without ] is all section, as a=b shows. Blanks at the end of the line go, while those
// around the first = stay with the key and the value.
TEST_F(ParseTest, SplitCutsAtFirstBracketAndFirstEqualsAfterIt) {
  struct Row {
    std::string text, section, key, value;
  };
  const std::vector<Row> rows = {
      {"[miracle]font=Helv", "[miracle]", "font", "Helv"},
      {"[a]b=c=d", "[a]", "b", "c=d"},
      {"[a]b = c", "[a]", "b ", " c"},
      {"[a]b=c  \t", "[a]", "b", "c"},
      {"[a]b=c ; note", "[a]", "b", "c ; note"},
      {" [a]b=c", " [a]", "b", "c"},
      {"[a]x]y=z", "[a]", "x]y", "z"},
      {"[a]x=y]z", "[a]", "x", "y]z"},
      {"[a=b]c=d", "[a=b]", "c", "d"},
      {"a=b", "a=b", "", ""},
      {"[a]", "[a]", "", ""},
      {"[a]=", "[a]", "", ""},
      {"[a]=v", "[a]", "", "v"},
      {"[a]k", "[a]", "k", ""},
      {"[]Txt1=Txt2", "[]", "Txt1", "Txt2"},
      {"]k=v", "]", "k", "v"},
      {"", "", "", ""},
      {" \t ", "", "", ""},
      {"[a] \t=\t x", "[a]", " \t", "\t x"},
      {"[a]k=\t", "[a]", "k", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("[" + row.text + "]");
    CmdParts parts = SplitCmdLine(row.text);
    EXPECT_EQ(parts.section, row.section);
    EXPECT_EQ(parts.key, row.key);
    EXPECT_EQ(parts.value, row.value);
  }
}

// One parsed line per row and what the store holds afterwards.
TEST_F(ParseTest, ParseReadsMarkCharacterAndParts) {
  struct Row {
    std::string line;
    // Code number, mark, section, key and value as the dump prints them, without the position in
    // the list.
    std::vector<std::string> commands;
    // Here the leading number is the position in the list and not a command code: r and R both
    // show 1, since each row fills a set of its own.
    std::vector<std::string> replaces;
  };
  const std::vector<Row> rows = {
      {"+[miracle]font=Helv", {"17 DoAllways|[miracle]|font|Helv"}, {}},
      {"?+[miracle]font=Helv", {"17 DoNotAllways|[miracle]|font|Helv"}, {}},
      {"? +[a]b=c", {}, {}},
      {"??+[a]b=c", {}, {}},
      {"s[a]b=VAR", {}, {}},
      {"S[a]b=VAR", {"15 DoAllways|[a]|b|VAR"}, {}},
      {"+ [a]b=c", {"17 DoAllways| [a]|b|c"}, {}},
      {"-[a]", {"0 DoAllways|[a]||"}, {}},
      {"-[a]=", {"0 DoAllways|[a]||"}, {}},
      {"?-[a]k", {"1 DoNotAllways|[a]|k|"}, {}},
      {"![f]Font=x.fon", {"16 DoAllways|[f]|Font|x.fon"}, {}},
      {"r[]Txt1=Txt2", {}, {"1 DoNot Match Case|[]|Txt1|Txt2"}},
      {"?r[]a=b", {}, {"1 DoNot Match Case|[]|a|b"}},
      {"R[fonts]Helv=Arial", {}, {"1 Match Case|[fonts]|Helv|Arial"}},
      {"+", {}, {}},
      {"-", {"0 DoAllways|||"}, {}},
      {"?", {}, {}},
      {"", {}, {}},
      {";+[a]b=c", {}, {}},
      // A command that names a whole value: its key as an INI key is
      // compared, its value without the blanks after "=".
      {"+[a]k = 5", {"17 DoAllways|[a]|k|5"}, {}},
      {"&[a]k\t=\t 5 ", {"18 DoAllways|[a]|k|5"}, {}},
      {"-[a]k =x", {"2 DoAllways|[a]|k|x"}, {}},
      {"-[a]k ", {"1 DoAllways|[a]|k|"}, {}},
      {"#[a] k = v", {"8 DoAllways|[a]| k|v"}, {}},
      {"S[a]k = VAR", {"15 DoAllways|[a]|k|VAR"}, {}},
      {"+[a] =5", {}, {}},
      // The list commands and the replacements keep both as written.
      {">[a]k = ,x", {"12 DoAllways|[a]|k | ,x"}, {}},
      {"<[a]k= x", {"14 DoAllways|[a]|k| x"}, {}},
      {"r[a]A =B", {}, {"1 DoNot Match Case|[a]|A |B"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("[" + row.line + "]");
    CommandSet commands;
    ParseCmdLine(LogAt(0), row.line, &commands);
    EXPECT_EQ(DumpedCommands(platform_.console, commands), row.commands);
    EXPECT_EQ(DumpedReplaces(platform_.console, commands), row.replaces);
  }
}

TEST_F(ParseTest, TracesThreePartsAtVerbosityNineAlsoForDroppedLines) {
  CommandSet commands;
  ParseCmdLine(LogAt(9), "+[a]b=c", &commands);
  ParseCmdLine(LogAt(9), "x[q]r", &commands);
  EXPECT_EQ(platform_.console.err,
            "Section: [a]\nKey    : b\nValue  : c\n"
            "Section: [q]\nKey    : r\nValue  : \n");
  // err gathers the text of the calls so far, so it must be emptied before level 8 can be shown to
  // print nothing.
  platform_.console.err.clear();
  ParseCmdLine(LogAt(8), "+[a]b=c", &commands);
  EXPECT_EQ(platform_.console.err, "");
}

// Without ] the whole of a=b becomes the section and the key stays empty. An addition needs a key,
// so the line is dropped after its parts were traced.
TEST_F(ParseTest, DroppedCommandReportsAfterTrace) {
  CommandSet commands;
  ParseCmdLine(LogAt(9), "+a=b", &commands);
  EXPECT_EQ(platform_.console.err,
            "Section: a=b\nKey    : \nValue  : \n"
            "Ignoring CMD ADD, Section :a=b\nNo key-name to ADD....\n");
  EXPECT_TRUE(commands.empty());
}

}  // namespace
}  // namespace prask
