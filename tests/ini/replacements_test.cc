/*
 * Checks how r and R commands change the lines of an INI text, from single calls of ReplaceLine up
 * to whole edits. The direct tests parse command texts and hand the resulting ReplaceList to
 * ReplaceLine together with one line and its current section. The others run an INI and a CMD text
 * through EditIni, where replaced lines meet the commands that add, delete, comment or revive.
 */
#include "src/ini/replacements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/ini/cmd_parser.h"
#include "src/ini/command_store.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"
#include "tests/testing/ini_edit.h"

namespace prask {
namespace {

class ReplacePassTest : public ::testing::Test {
 protected:
  // Stores the r and R lines of `lines` afresh, in CMD file order.
  void StoreReplaces(const std::vector<std::string>& lines) {
    // The tests loop over many cases in one fixture, so without a fresh set the replacements of
    // earlier cases would run on this line too.
    commands_ = CommandSet();
    // Order counts because each replacement works on the result of the one before: a=b then b=c
    // turns a into c, the reverse order stops at b.
    for (const std::string& line : lines) ParseCmdLine(LogAt(0), line, &commands_);
  }

  CommandSet commands_;
  TestPlatform platform_;
};

// The letter r finds its text in any case, R only in the exact case. Empty brackets cover the
// whole file. A header line, commented or not, is judged by its own name and not by the section
// before it.
TEST_F(ReplacePassTest, ReplaceLineAppliesTheReplacementsInScope) {
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    const char* line;
    // Empty until the first header has come; only replacements with empty brackets apply there.
    const char* section;  // the current section, upper-cased
    const char* result;
  };
  // The search resumes behind the inserted text: ab=b on aabb gives abb, and the ab formed that
  // way is left alone. Trailing blanks are cut before the first replacement, so "x " is not found
  // at the end of a line, while a blank laid bare by a replacement stays. A header's scope is
  // fixed before it changes, so [Turbo] turned into [Fast] misses the replacement for [Fast].
  const Case cases[] = {
      {"case ignored", {"r[]Helv=Arial"}, "font=Helv", "[A]", "font=Arial"},
      {"case ignored, upper line", {"r[]Helv=Arial"}, "FONT=HELV", "[A]", "FONT=Arial"},
      {"case ignored, comment line", {"r[]Helv=Arial"}, ";helv", "[A]", ";Arial"},
      {"case must match", {"R[]Helv=Arial"}, "FONT=HELV", "[A]", "FONT=HELV"},
      {"case matching", {"R[]Helv=Arial"}, "font=Helv", "[A]", "font=Arial"},
      {"replacement keeps its own case", {"r[]helv=ArIaL"}, "HELV", "[A]", "ArIaL"},
      {"every occurrence", {"r[]Helv=Arial"}, "HelvHelv helv", "[A]", "ArialArial Arial"},
      {"replacement holding the text", {"r[]a=aa"}, "a=a", "[A]", "aa=aa"},
      {"replacement equal upper-cased", {"r[]a=A"}, "aaa", "[A]", "AAA"},
      {"search goes on after the insertion", {"r[]ab=b"}, "aabb", "[A]", "abb"},
      {"whole file before any header", {"r[]x=y"}, "x=1", "", "y=1"},
      {"empty text to replace", {"r[]=y"}, "x=1", "[A]", "x=1"},
      {"section only", {"r[A]"}, "x=1", "[A]", "x=1"},
      {"replaced by nothing", {"r[]Helv="}, "font=Helv", "[A]", "font="},
      {"section of the line", {"r[Fonts]Sys=Win"}, "Sys=1", "[FONTS]", "Win=1"},
      {"section named in another case", {"r[fonts]Sys=Win"}, "Sys=1", "[FONTS]", "Win=1"},
      {"other section", {"r[Fonts]Sys=Win"}, "Sys=1", "[OTHER]", "Sys=1"},
      {"no section yet", {"r[Fonts]Sys=Win"}, "Sys=1", "", "Sys=1"},
      {"header is its own scope", {"r[Fonts]Fonts=Type"}, "[Fonts]", "[OTHER]", "[Type]"},
      {"header of another section", {"r[Fonts]Fonts=Type"}, "[Font]", "[FONTS]", "[Font]"},
      {"commented header is its own scope", {"r[Fonts]Fonts=Type"}, ";[Fonts]", "[OTHER]", ";[Type]"},
      {"commented key line in section", {"r[Fonts]Sys=Win"}, ";Sys=1", "[FONTS]", ";Win=1"},
      {"header with trailing blanks", {"r[Fonts]Fonts=Type"}, "[Fonts]  ", "[OTHER]", "[Type]"},
      {"renamed header", {"r[Turbo]Turbo=Fast"}, "[Turbo]", "", "[Fast]"},
      {"below the renamed header", {"r[Turbo]Turbo=Fast"}, "Turbo=1", "[FAST]", "Turbo=1"},
      {"in list order", {"r[]a=b", "r[]b=c"}, "a", "[A]", "c"},
      {"in list order, reversed", {"r[]b=c", "r[]a=b"}, "a", "[A]", "b"},
      {"scope taken before replacing", {"r[]Turbo=Fast", "r[Fast]Fast=Slow"}, "[Turbo]", "", "[Fast]"},
      {"trailing blanks go first", {"r[]x =y"}, "x \t", "[A]", "x"},
      {"trailing blanks made by a replacement stay", {"r[]X="}, "a x", "[A]", "a "},
      {"no replacements", {}, "a=b \t ", "[A]", "a=b"},
      {"blanks only", {}, " \t ", "[A]", ""},
      {"replaced to empty", {"r[]abc="}, "abc", "[A]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreReplaces(c.commands);
    EXPECT_EQ(ReplaceLine(LogAt(0), commands_.ReplaceList, c.line, c.section), c.result);
  }
}

// The trace depends on whether the line going out differs from the line that came in, not on
// whether a replacement matched: HELV replaced by HELV is silent, a line that only lost blanks is
// traced.
TEST_F(ReplacePassTest, ReplaceLineTracesEveryChangedLine) {
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    const char* line;
    int verbose;
    const char* err;
  };
  const Case cases[] = {
      {"replaced", {"r[]Helv=Arial"}, "font=Helv", 9, "Replacing: font=Helv\n    with : font=Arial\n"},
      {"only trailing blanks lost", {}, "font=Helv  ", 9, "Replacing: font=Helv  \n    with : font=Helv\n"},
      {"both", {"r[]Helv=Arial"}, "font=Helv\t", 9, "Replacing: font=Helv\t\n    with : font=Arial\n"},
      {"unchanged", {"r[]Helv=Arial"}, "font=Courier", 9, ""},
      {"replaced by the same text", {"r[]Helv=HELV"}, "font=HELV", 9, ""},
      {"below level nine", {"r[]Helv=Arial"}, "font=Helv  ", 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreReplaces(c.commands);
    // Clearing after the parse leaves only what ReplaceLine itself writes for this case.
    platform_.console.err.clear();
    RunOptions options;
    options.Verbose = c.verbose;
    ReplaceLine(LogAt(options.Verbose), commands_.ReplaceList, c.line, "[A]");
    EXPECT_EQ(platform_.console.err, c.err);
  }
}

// Each match makes the line one character longer, from 25000 to 30000 in all, so a search that
// lost its place after an insertion would show here.
TEST_F(ReplacePassTest, ReplaceLineHandlesLongLinesWithManyOccurrences) {
  std::string line;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    line += "helv,";
    expected += "Arial,";
  }
  StoreReplaces({"r[]Helv=Arial"});
  EXPECT_EQ(ReplaceLine(LogAt(0), commands_.ReplaceList, line, "[A]"), expected);
}

// A line is replaced first, and the other commands are matched against the result: after
// Turbo=Fast, a command for [Fast] reaches the section and one for [Turbo] no longer does.
TEST_F(ReplacePassTest, EditsWithReplacements) {
  struct Case {
    const char* name;
    const char* ini;
    const char* cmd;
    const char* expected;
  };
  // With s=z for [Fonts] and Sys=Win for [Fontz], the header becomes [Fontz] and the lines below
  // belong to that name, so Sys=1 meets only the second replacement and gives Win=1. The blank
  // line before a later header is added by the pass, not by a replacement.
  const Case cases[] = {
      {"whole file, case ignored", "[Fonts]\nfont=Helv\n[Other]\nFONT=HELV\n;helv\n", "r[]Helv=Arial\n",
       "[Fonts]\nfont=Arial\n\n[Other]\nFONT=Arial\n;Arial\n"},
      {"whole file, case must match", "[Fonts]\nfont=Helv\nFONT=HELV\n", "R[]Helv=Arial\n",
       "[Fonts]\nfont=Arial\nFONT=HELV\n"},
      {"before the first header", "x=Helv\n[A]\n", "r[]Helv=Arial\n", "x=Arial\n[A]\n"},
      {"replacement holding the text", "[A]\na=a\n", "r[]a=aa\n", "[aa]\naa=aa\n"},
      {"one section and its header", "[Fonts]\nSys=1\n[Other]\nSys=2\n", "r[Fonts]s=z\nr[Fontz]Sys=Win\n",
       "[Fontz]\nWin=1\n\n[Other]\nSys=2\n"},
      {"one section", "[Fonts]\nSys=1\n[Other]\nSys=2\n", "r[Fonts]Sys=Win\n", "[Fonts]\nWin=1\n\n[Other]\nSys=2\n"},
      {"in the order of the CMD file", "[S]\na=1\n", "r[]a=b\nr[]b=c\n", "[S]\nc=1\n"},
      {"renamed section takes commands for the new name", "[Turbo]\na=1\n", "r[]Turbo=Fast\n+[Fast]x=1\n+[Turbo]y=2\n",
       "[Fast]\na=1\nx=1\n\n[Turbo]\ny=2\n"},
      {"renamed section deleted by its new name", "[Turbo]\na=1\n[B]\nb=1\n", "r[]Turbo=Fast\n-[Fast]\n", "[B]\nb=1\n"},
      {"renamed section not deleted by its old name", "[Turbo]\na=1\n[B]\nb=1\n", "r[]Turbo=Fast\n-[Turbo]\n",
       "[Fast]\na=1\n\n[B]\nb=1\n"},
      {"renamed section commented by its new name", "[Turbo]\na=1\n", "r[]Turbo=Fast\n#[Fast]\n", ";[Fast]\na=1\n"},
      {"renaming the header ends the scope", "[Turbo]\nTurbo=1\n[Other]\nTurbo=2\n", "r[Turbo]Turbo=Fast\n",
       "[Fast]\nTurbo=1\n\n[Other]\nTurbo=2\n"},
      {"renamed by its own scope, then edited", "[Turbo]\nk=old\n", "r[Turbo]Turbo=Fast\n+[Fast]k=new\n",
       "[Fast]\nk=new\n"},
      {"renamed commented header revived", ";[Old]\nk=1\n", "r[]Old=New\n@[New]\n", "[New]\nk=1\n"},
      {"commands see the replaced line", "[Fonts]\nfont=Helv\nx=1\n", "r[Fonts]Helv=Arial\n-[Fonts]font=Arial\n",
       "[Fonts]\nx=1\n"},
      {"added keys are not replaced", "[S]\na=1\n", "r[]Helv=Arial\n+[S]font=Helv\n", "[S]\na=1\nfont=Helv\n"},
      {"line replaced to nothing is dropped", "[A]\njunk\nx=1\n", "r[]junk=\n", "[A]\nx=1\n"},
      {"line replaced to blanks is kept", "[A]\n  junk\nx=1\n", "r[]junk=\n", "[A]\n  \nx=1\n"},
      {"trailing blanks go before replacing", "[A]\nk=v  \n", "r[]v =w\n", "[A]\nk=v\n"},
      {"a replacement alone rewrites the file", "[S]  \n\n k=v \t\n\n[T]\n", "r[]zzz=yyy\n", "[S]\n k=v\n\n[T]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditOutcome outcome = EditIni(c.ini, c.cmd);
    // The edit writes CR LF line ends, so the expected text, kept with LF in the table, is
    // converted first.
    EXPECT_EQ(outcome.ini, Crlf(c.expected));
  }
}

TEST_F(ReplacePassTest, EditTracesLinesThatOnlyLostTrailingBlanks) {
  RunOptions options;
  options.Verbose = 9;
  // One line loses only its blanks, one is replaced and one stays as it is; the messages must
  // trace the first two and not the last.
  EditOutcome outcome = EditIni("[A]\nk=v  \nx=Helv\nkept=1\n", "r[]Helv=Arial\n", options);
  EXPECT_EQ(outcome.ini, Crlf("[A]\nk=v\nx=Arial\nkept=1\n"));
  EXPECT_NE(outcome.messages.find("Replacing: k=v  \n    with : k=v\n"), std::string::npos) << outcome.messages;
  EXPECT_NE(outcome.messages.find("Replacing: x=Helv\n    with : x=Arial\n"), std::string::npos) << outcome.messages;
  EXPECT_EQ(outcome.messages.find("Replacing: kept=1"), std::string::npos) << outcome.messages;
}

}  // namespace
}  // namespace prask
