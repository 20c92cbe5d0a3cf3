/*
 * Checks the text ExpandEnv returns and the messages it writes when %NAME% is replaced by the
 * value of an environment variable. The tests fill the environment of the fixture's platform, call
 * ExpandEnv with a logger of a chosen verbosity, and compare the result and what the error console
 * collected.
 */
#include "src/conditions/expand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/fakes.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

class ExpandTest : public ::testing::Test {
 protected:
  TestPlatform platform_;
};

TEST_F(ExpandTest, ReplacesNamesAndDoubledSigns) {
  platform_.env.entries() = {{"USER", "fred"}, {"A", "1"},    {"B", "2"},       {"A B", "spaced"}, {"Path", "/bin"},
                             {"PATH", "no"},   {"EMPTY", ""}, {"PCT", "50%X%"}, {"X", "never"}};
  struct Row {
    std::string in, out, messages;
  };
  // Signs are paired from the left. In %NOSUCH%% the first two enclose an unknown name and give
  // nothing; the third has no partner, so it stays and is reported after the missing name.
  const std::vector<Row> rows = {
      {"F:%%USER%%TEMP", "F:%USER%TEMP", ""},
      {"F:%USER%TEMP", "F:fredTEMP", ""},
      {"%user%", "fred", ""},
      {"%uSeR%", "fred", ""},
      {"a%NOSUCH%b", "ab", "Environment Variable not found :NOSUCH\n"},
      {"100%%", "100%", ""},
      {"%%%%", "%%", ""},
      {"%%", "%", ""},
      {"%A%%B%", "12", ""},
      {"x%A B%y", "xspacedy", ""},
      {"% A%", "", "Environment Variable not found : A\n"},  // nothing is trimmed
      {"%PATH%", "/bin", ""},                                // the first matching entry wins
      {"<%EMPTY%>", "<>", ""},
      {"%PCT%", "50%X%", ""},  // values are not scanned again
      {"", "", ""},
      {"no signs at all", "no signs at all", ""},
      {"50%", "50%", "Uneven number of % signs found in:50%\n"},
      {"%A%-%B", "1-%B", "Uneven number of % signs found in:%A%-%B\n"},
      {"%", "%", "Uneven number of % signs found in:%\n"},
      {"%NOSUCH%%", "%", "Environment Variable not found :NOSUCH\nUneven number of % signs found in:%NOSUCH%%\n"},
      {"a%N1%b%N2%c", "abc", "Environment Variable not found :N1\nEnvironment Variable not found :N2\n"},
      {"\t%A%\t", "\t1\t", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("[" + row.in + "]");
    // The console keeps adding text, so messages of the row before would spoil the comparison.
    platform_.console.err.clear();
    EXPECT_EQ(ExpandEnv(LogAt(3), row.in), row.out);
    EXPECT_EQ(platform_.console.err, row.messages);
  }
}

TEST_F(ExpandTest, MessagesOnlyFromVerbosityThree) {
  // The input has both an unknown name and an odd sign, so either message would show.
  EXPECT_EQ(ExpandEnv(LogAt(2), "a%NOSUCH%b 50%"), "ab 50%");
  EXPECT_EQ(platform_.console.err, "");
}

TEST_F(ExpandTest, SeesVariablesSetDuringTheRun) {
  EXPECT_EQ(ExpandEnv(LogAt(0), "[%WINDIR%]"), "[]");
  platform_.env.Set("windir", "C:\\WIN");
  EXPECT_EQ(ExpandEnv(LogAt(0), "[%WINDIR%]"), "[C:\\WIN]");
}

TEST_F(ExpandTest, NamesFoldAsciiLettersOnly) {
  // 0xE4 and 0xC4 are the two cases of one letter in Latin-1; only the X may differ in case and
  // still match.
  platform_.env.entries() = {{"\xE4X", "umlaut"}};
  EXPECT_EQ(ExpandEnv(LogAt(0), "%\xE4x%"), "umlaut");
  EXPECT_EQ(ExpandEnv(LogAt(0), "%\xC4X%"), "");  // no folding beyond ASCII
}

}  // namespace
}  // namespace prask
