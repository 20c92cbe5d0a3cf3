// Key-line commands: cutting a key line, the newest-first search and the
// actions on the line.
#include "src/ini/key_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text_lines.h"
#include "tests/testing/text_lines.h"
#include "src/base/exit.h"
#include "tests/testing/fakes.h"
#include "tests/testing/ini_edit.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

// The first equal sign makes the cut, so a later one stays in the value: a=b=c gives the key a and
// the value b=c. Blanks and tabs go from the ends of both parts but stay inside them. A line
// without an equal sign is all key and gets the same empty value as k=, and the semicolon of a
// commented line stays in its key.
TEST(SplitKeyLineTest, CutsAtTheFirstEqualSign) {
  struct Case {
    const char* line;
    const char* key;
    const char* value;
  } cases[] = {
      {" Font = Helv Bold", "Font", "Helv Bold"},
      {"\tk\t=\tv\t", "k", "v"},
      {"a=b=c", "a", "b=c"},
      {"name", "name", ""},
      {"  bare words here ", "bare words here", ""},
      {"=x", "", "x"},
      {"k=", "k", ""},
      {"k = ", "k", ""},
      {";k =v", ";k", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    KeyLineParts parts = SplitKeyLine(c.line);
    EXPECT_EQ(parts.ActKey, c.key);
    EXPECT_EQ(parts.ActVal, c.value);
  }
}

// GoogleTest builds a new fixture for each test, so variables and messages do not leak between
// tests. The rows of one table do share it, which is why the loops that read messages clear them
// first.
class KeyLineTest : public ::testing::Test {
 protected:
  TestPlatform platform_;
};

// Each row compares the whole file, so separators, added lines and untouched lines are checked
// too. The last CMD line is the newest and is tried first. With -[s]k followed by &[s]k=zzz and
// the line k=1, the & is passed over because 1 is not zzz, the older - deletes the line, and the &
// then adds k=zzz.
TEST_F(KeyLineTest, TheDecidingCommandActsOnTheLine) {
  struct Case {
    const char* name;
    const char* ini;
    const char* cmd;
    const char* expected;  // LF here; written with CR LF
  } cases[] = {
      {"+ replaces the value and rebuilds the line", "[turbo]\n font = Arial\n", "+[Turbo]font=Helv",
       "[turbo]\nfont=Helv\n"},
      {"?+ keeps the value, rebuilt, and adds nothing", "[turbo]\nfont = Arial\n", "?+[Turbo]font=Helv",
       "[turbo]\nfont=Arial\n"},
      {"+ keeps the key's own spelling", "[s]\nKey=old\n", "+[s]KEY=new", "[s]\nKey=new\n"},
      {"+ rewrites every line of the key in every occurrence and adds nothing", "[s]\nk=1\nk=2\n[s]\nk=3\n", "+[s]k=v",
       "[s]\nk=v\nk=v\n\n[s]\nk=v\n"},
      {"& keeps a line with another value and adds its own", "[386Enh]\ndevice=y.386\n", "&[386Enh]device=x.386",
       "[386Enh]\ndevice=y.386\ndevice=x.386\n"},
      {"& rewrites a line with the same value upper-cased", "[386Enh]\nDEVICE=X.386\n", "&[386Enh]device=x.386",
       "[386Enh]\nDEVICE=x.386\n"},
      {"* needs the value exactly", "[386Enh]\ndevice=X.386\n", "*[386Enh]device=x.386",
       "[386Enh]\ndevice=X.386\ndevice=x.386\n"},
      {"* rewrites a line with exactly its value", "[386Enh]\nDevice = x.386\n", "*[386Enh]device=x.386",
       "[386Enh]\nDevice=x.386\n"},
      {"- with a value deletes it upper-cased", "[s]\nkey=helv\nkey = HELV\nkey=Arial\n", "-[S]key=Helv",
       "[s]\nkey=Arial\n"},
      {"_ deletes only the exact value", "[s]\nkey=helv\nkey=Helv\n", "_[S]key=Helv", "[s]\nkey=helv\n"},
      {"- without a value deletes the key in every occurrence", "[s]\nkey=1\nKEY = 2\n[t]\nkey=3\n[S]\nkey=4\n",
       "-[S]key", "[s]\n\n[t]\nkey=3\n\n[S]\n"},
      {"a line without = is all key", "[s]\nname\nname2\n", "-[S]name", "[s]\nname2\n"},
      {"# with a value comments only lines of that value", "[s]\nkey=V\nkey=w\n", "#[S]key=v", "[s]\n;key=V\nkey=w\n"},
      {"# without a value comments every line of the key, as written", "[s]\n  key = w\nkey=V\n", "#[S]key",
       "[s]\n;  key = w\n;key=V\n"},
      {"@ on a live line leaves it", "[s]\nkey=v\n", "@[S]key\n@[s]key=V", "[s]\nkey=v\n"},
      {"commands of other sections do not apply", "[s]\nk=1\n[t]\nk=1\n", "-[t]k\n#[u]k", "[s]\nk=1\n\n[t]\n"},
      {"the newer of - and @ decides (@)", "[s]\nk=1\n", "-[s]k\n@[s]k", "[s]\nk=1\n"},
      {"the newer of - and @ decides (-)", "[s]\nk=1\n", "@[s]k\n-[s]k", "[s]\n"},
      {"a candidate passed over by its value lets an older one decide", "[s]\nk=1\n", "-[s]k\n&[s]k=zzz",
       "[s]\nk=zzz\n"},
      {"~ deletes the whole numbered family", "[Fonts]\nFont=a\nFont1=b\nFont 2=c\nFONT10=d\nFonts1=e\n",
       "~[Fonts]Font", "[Fonts]\nFonts1=e\n"},
      {"~ with a value deletes the members that hold it", "[Fonts]\nFont3=Helv\nFont4=Arial\n", "~[Fonts]Font=helv",
       "[Fonts]\nFont4=Arial\n"},
      {"! finds the value in the family and adds nothing", "[Fonts]\nFont1=Arial\nFont2=helv\n", "![Fonts]Font=Helv",
       "[Fonts]\nFont1=Arial\nFont2=helv\n"},
      {"> appends to the list", "[s]\ndrivers=x,y\n", ">[S]drivers=,z", "[s]\ndrivers=x,y,z\n"},
      {"/ puts the value in front", "[s]\ndrivers=x,y\n", "/[S]Drivers=z,", "[s]\nDrivers=z,x,y\n"},
      {"< takes the value out", "[s]\ndrivers=x,Y,z\n", "<[S]drivers=y", "[s]\ndrivers=x,z\n"},
      {"S keeps the line", "[boot]\nshell=cmd.exe\n", "S[Boot]shell=SHELLVAR", "[boot]\nshell=cmd.exe\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PassIni(c.ini, c.cmd), Crlf(c.expected));
  }
}

// True when every line of `wanted` is a line of `messages`, in that order.
::testing::AssertionResult InOrder(const std::string& messages, const std::vector<std::string>& wanted) {
  std::vector<std::string> lines = SplitTextLines(messages);
  auto at = lines.begin();
  for (const std::string& line : wanted) {
    // Searching on from the last match, not from the start, is what makes the order count.
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return ::testing::AssertionFailure() << "no \"" << line << "\" in order in:\n" << messages;
    // Without this step one line of the messages could satisfy two equal wanted lines.
    ++at;
  }
  // An empty list gets here at once, so a row without traces rests on its absent line alone.
  return ::testing::AssertionSuccess();
}

// Compares whole lines, because a kept value writes NOT Replacing <font=Arial> with : Helv, which
// contains the very text that must be absent as a line of its own.
bool HasLine(const std::string& messages, const std::string& line) {
  std::vector<std::string> lines = SplitTextLines(messages);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Other messages may stand between the wanted ones. The rows also pin when a value test is traced:
// the exact one before its outcome, so _[s]k=V on k=v leaves a trace but no deletion, and the
// upper-cased one only once it passed, so &[s]k=v on k=w leaves none.
TEST_F(KeyLineTest, TheSearchAndTheActionsAreTracedAtLevelNine) {
  struct Case {
    const char* name;
    const char* ini;
    const char* cmd;
    std::vector<std::string> traces;
    const char* absent;  // a line that must not appear, or null
  } cases[] = {
      {"the cut line and a replaced value",
       "[turbo]\nfont = Arial\n",
       "+[Turbo]font=Helv",
       {"GetKey Val from: font = Arial", "    --> ActKey : font", "    --> ActVal : Arial",
        "Addkey(Anyway(u)) :font = Arial", "Replacing <font=Arial> with : Helv"},
       nullptr},
      {"a kept value",
       "[turbo]\nfont = Arial\n",
       "?+[Turbo]font=Helv",
       {"NOT Replacing <font=Arial> with : Helv"},
       "Replacing <font=Arial> with : Helv"},
      {"a deleted line", "[s]\nk=1\n", "-[s]k", {"Deleting line: k=1"}, nullptr},
      {"the exact value test is traced before it fails",
       "[s]\nk=v\n",
       "_[s]k=V",
       {"AddkeyanywayU,Deletekeyvalu:k=v"},
       "Deleting line: k=v"},
      {"the upper-cased value test is traced once it passed",
       "[s]\nk=V\n",
       "&[s]k=v",
       {"Addkeyanyway,Deletekeyval,Commentkeyval:k=V"},
       nullptr},
      {"a failed upper-cased value test is not traced",
       "[s]\nk=w\n",
       "&[s]k=v",
       {},
       "Addkeyanyway,Deletekeyval,Commentkeyval:k=w"},
      {"a deleted numbered member", "[s]\nk1=v\n", "~[s]k=V", {"DeleteKeyValNum:k1=v", "Deleting line: k1=v"}, nullptr},
      {"an uncomment by value on a live line", "[s]\nk=v\n", "@[s]k=V", {"UCommentkeyval :k=v"}, nullptr},
      {"a numbered member: family name, then number",
       "[Fonts]\nFont12=x\n",
       "![Fonts]Font=y",
       {"SNum returns :FONT", "GetNum returns : 12"},
       nullptr},
      {"a command of the section with another key looks at the family name",
       "[s]\nother=1\n",
       "-[s]k",
       {"SNum returns :OTHER"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A trace left by an earlier row could satisfy this one or break its absent check.
    platform_.console.err.clear();
    PassIni(c.ini, c.cmd, Verbosity(9));
    EXPECT_TRUE(InOrder(platform_.console.err, c.traces));
    if (c.absent != nullptr) {
      EXPECT_FALSE(HasLine(platform_.console.err, c.absent)) << platform_.console.err;
    }
  }
}

// S leaves the INI lines as they are and acts on each line of the key in turn: with shell=a and
// later shell = b the variable is set twice, two messages appear and b remains.
TEST_F(KeyLineTest, SetEnvCopiesTheValueIntoTheEnvironment) {
  struct Case {
    const char* name;
    const char* ini;
    const char* cmd;
    bool refuse;
    const char* value;  // SHELLVAR afterwards, null: not set
    const char* message;
  } cases[] = {
      {"set", "[boot]\nshell=cmd.exe\n", "S[Boot]shell=SHELLVAR", false, "cmd.exe", "Envvar set ok :SHELLVAR\n"},
      {"the last line of the key wins", "[boot]\nshell=a\n\n[boot]\nshell = b\n", "S[Boot]shell=SHELLVAR", false, "b",
       "Envvar set ok :SHELLVAR\nEnvvar set ok :SHELLVAR\n"},
      {"an empty value", "[boot]\nshell=\n", "S[Boot]shell=SHELLVAR", false, "", "Envvar set ok :SHELLVAR\n"},
      {"the environment refuses", "[boot]\nshell=cmd.exe\n", "S[Boot]shell=SHELLVAR", true, nullptr,
       "Envvar NOT set:SHELLVAR\n"},
      {"no such key", "[boot]\nother=1\n", "S[Boot]shell=SHELLVAR", false, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A variable left by the row before would break the rows that expect none.
    platform_.env.entries().clear();
    platform_.env.refuse_set = c.refuse;
    platform_.console.err.clear();
    // Level 5 shows the outcome of the setting without the level 9 traces, which the exact
    // comparison of the messages would not allow.
    EXPECT_EQ(PassIni(c.ini, c.cmd, Verbosity(5)), Crlf(c.ini));
    std::optional<std::string> value = platform_.env.Get("SHELLVAR");
    // Not set and set to nothing are different results: the row with shell= expects a variable
    // that exists and is empty.
    EXPECT_EQ(value.has_value(), c.value != nullptr);
    if (value && c.value != nullptr) {
      EXPECT_EQ(*value, c.value);
    }
    EXPECT_EQ(platform_.console.err, c.message);
  }
}

// SHELLVAR has to find ShellVar despite the case and replace its value in place; a second entry
// would fail the size check.
TEST_F(KeyLineTest, SetEnvKeepsTheSpellingOfAnExistingVariable) {
  platform_.env.entries() = {{"ShellVar", "old"}};
  PassIni("[boot]\nshell=cmd.exe\n", "S[boot]shell=SHELLVAR");
  ASSERT_EQ(platform_.env.entries().size(), 1u);
  EXPECT_EQ(platform_.env.entries()[0].first, "ShellVar");
  EXPECT_EQ(platform_.env.entries()[0].second, "cmd.exe");
}

// @[s] names a section but no key, so it matches a line whose own key is empty after trimming. In
// the second row the newer +[s]k=1 has another key and is passed over, which leaves the older @ to
// decide.
TEST_F(KeyLineTest, AnUncommentSectionCommandOnAKeyLineIsAnInternalError) {
  struct Case {
    const char* name;
    const char* ini;
    const char* cmd;
  } cases[] = {
      {"a line with an empty key", "[s]\n=x\n", "@[s]"},
      {"a blank before the =", "[s]\n  = x\n", "@[S]\n+[s]k=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_.console.err.clear();
    // A pass that returns normally leaves -1 here and so fails the check for 4.
    int status = -1;
    try {
      // The message has to appear even at level 0.
      PassIni(c.ini, c.cmd, Verbosity(0));
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 4);
    EXPECT_EQ(platform_.console.err, "Internal error:4\n");
  }
  // A line with a key is not chosen by it.
  EXPECT_EQ(PassIni("[s]\nk=x\n", "@[s]"), Crlf("[s]\nk=x\n"));
}

}  // namespace
}  // namespace prask
