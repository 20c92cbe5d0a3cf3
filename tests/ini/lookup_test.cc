// Looking up one value as the line pass sees an INI file.
#include "src/ini/lookup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/text_lines.h"

namespace prask {
namespace {

std::optional<std::string> Get(const std::string& ini, const std::string& key_text) {
  KeyName name;
  EXPECT_TRUE(ParseKeyName(key_text, &name)) << key_text;
  std::unique_ptr<LineReader> reader = MakeStringLineReader(ini);
  std::optional<std::string> value;
  EXPECT_TRUE(LookupValue(*reader, name, &value).ok);
  return value;
}

TEST(LookupValue, FindsTheFirstLiveKeyLineOfTheSection) {
  const std::string ini =
      "top=before any header\r\n"
      "[Windows]\r\n"
      ";load=commented\r\n"
      "  Load =  nc.exe  \r\n"
      "load=second\r\n"
      "run\r\n"
      "empty=\r\n"
      "eq=a=b\r\n"
      "[windows] ; not the same header\r\n"
      "device=x\r\n"
      ";[Turbo]\r\n"
      "speed=9\r\n"
      "[Desktop]\r\n"
      "Wallpaper=(none)\r\n"
      "[windows]\r\n"
      "device=later\r\n";
  struct Row {
    std::string key_text;
    std::optional<std::string> value;
  };
  const std::vector<Row> rows = {
      {"[windows]load", "nc.exe"},  // other case, blanks around key and value
      {"[WINDOWS]LOAD", "nc.exe"},      {"[windows] load ", "nc.exe"},
      {"[windows]run", std::nullopt},                            // a line without "=" is no key line
      {"[windows]empty", ""},           {"[windows]eq", "a=b"},  // cut at the first "="
      {"[windows]device", "later"},                              // the header with a comment is another section
      {"[Turbo]speed", std::nullopt},                            // a commented header comments out its lines
      {"[Desktop]speed", std::nullopt}, {"[desktop]wallpaper", "(none)"},
      {"[]top", "before any header"},   {"[]load", std::nullopt},
      {"[Nowhere]load", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key_text);
    EXPECT_EQ(Get(ini, row.key_text), row.value);
  }
}

// The lines of a file as the --get lists give them.
std::vector<std::string> Keys(const std::string& ini, const std::string& section) {
  std::unique_ptr<LineReader> reader = MakeStringLineReader(ini);
  std::vector<std::string> lines;
  EXPECT_TRUE(ListSectionKeys(*reader, section, &lines).ok);
  return lines;
}

std::vector<std::string> Sections(const std::string& ini) {
  std::unique_ptr<LineReader> reader = MakeStringLineReader(ini);
  std::vector<std::string> lines;
  EXPECT_TRUE(ListSections(*reader, &lines).ok);
  return lines;
}

const char kListed[] =
    "top = 1\r\n"
    "[Windows]\r\n"
    ";load=commented\r\n"
    "  Load =  nc.exe  \r\n"
    "run\r\n"
    "\r\n"
    "eq=a=b\r\n"
    "[Desktop]  \r\n"
    "Wallpaper=(none)\r\n"
    ";[Turbo]\r\n"
    "speed=9\r\n"
    "[windows]\r\n"
    "device=later\r\n"
    "[Last]\r\n";

TEST(ListSectionKeys, TheLiveKeyLinesOfTheFirstSectionOfTheName) {
  struct Row {
    std::string section;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"[WINDOWS]", {"Load=nc.exe", "eq=a=b"}},  // as the pass cuts them; not the later [windows]
      {"[desktop]", {"Wallpaper=(none)"}},       // a commented header ends it
      {"[Turbo]", {}},                           // commented out with its lines
      {"[Last]", {}},
      {"[Nowhere]", {}},
      {"", {"top=1"}},  // before the first header
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.section);
    EXPECT_EQ(Keys(kListed, row.section), row.lines);
  }
}

TEST(ListSections, EveryLiveHeaderOnceInFileOrder) {
  EXPECT_EQ(Sections(kListed), (std::vector<std::string>{"[Windows]", "[Desktop]", "[Last]"}));
  EXPECT_EQ(Sections("k=1\r\n;[x]\r\n"), std::vector<std::string>());
}

TEST(LookupValue, SectionNamesAreABracketedSectionAlone) {
  std::string section = "unchanged";
  for (const char* bad : {"", "windows", "[windows", "[windows]load", "windows]"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseSectionName(bad, &section));
    EXPECT_EQ(section, "unchanged");
  }
  ASSERT_TRUE(ParseSectionName("[a b] ", &section));
  EXPECT_EQ(section, "[a b]");
  ASSERT_TRUE(ParseSectionName("[]", &section));
  EXPECT_EQ(section, "");
}

TEST(LookupValue, KeyNamesNeedABracketedSectionAndAKey) {
  KeyName name;
  for (const char* bad : {"", "windows]load", "[windows", "[windows]", "[windows]  ", "load"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseKeyName(bad, &name));
  }
  ASSERT_TRUE(ParseKeyName("[a]]b", &name));
  EXPECT_EQ(name.section, "[a]");
  EXPECT_EQ(name.key, "]b");
}

}  // namespace
}  // namespace prask
