/*
 * Checks how a command file is read, from its bytes to its stored commands. A test writes a file
 * into a scratch folder and calls ReadCmdFile, which cuts it into lines, expands environment
 * variables, follows blocks and one-line conditions, and stores the commands that apply. Results
 * are compared as dump rows, and at higher verbosity the console text is compared as well. The
 * fixture supplies the environment, the groups and the files that the conditions ask about.
 */
#include "src/ini/cmd_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/ini/command_store.h"
#include "tests/testing/fake_groups.h"
#include "tests/testing/fakes.h"
#include "tests/testing/command_dump.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

using Rows = std::vector<std::string>;

class ReaderTest : public ::testing::Test {
 protected:
  ReaderTest() {
    // Conditions and expansion work on these entries: USER is compared with both fred and FRED,
    // TEMP stands for a variable that exists, and KW puts the word ENDIF into a line by expansion.
    // NOSUCH must stay out of the list, because tests use it as a name that is not set.
    platform_.env.entries() = {{"USER", "fred"}, {"TEMP", "/tmp/t"}, {"KW", "ENDIF"}};
    // An empty file is enough, since the conditions ask only whether it exists. Tests look for it
    // as PRESENT.INI and expect to find it, so the lookup has to ignore case.
    dir_.Write("present.ini", "");
    // The number 0x501 links the two tables: STAFF lists it as a member and names turns it into
    // FRED. IFMEMBER staff therefore holds, while a group that is not listed, such as other, makes
    // IFNMEMBER hold.
    groups_.groups = {{"STAFF", 0x1000, {0x501}}};
    groups_.names = {{0x501, "FRED"}};
  }

  // Writes `text` ($D standing for the scratch folder) as a CMD file, reads
  // it and returns the stored commands as the dump shows them.
  Rows Read(const std::string& text, int verbosity = 0) {
    dir_.Write("x.cmd", ReplaceAll(text, "$D", dir_.path()));
    std::optional<CommandSet> commands = ReadCmdFile(LogAt(verbosity), CmdName());
    // ASSERT_TRUE cannot stand here, since it returns without a value and Read returns Rows. A
    // file that gives no result is therefore reported as a failure and treated as an empty set,
    // and value_or keeps the next line from using a missing value.
    EXPECT_TRUE(commands.has_value());
    last_ = commands.value_or(CommandSet());
    // Several tests compare err after Read returns and expect only the reader's own output, so the
    // dump helper must leave no text of its own there.
    return DumpedCommands(platform_.console, last_);
  }

  std::string CmdName() const { return dir_.File("x.cmd"); }

  CommandSet last_;  // what Read read
  TestPlatform platform_;
  ScratchDir dir_;
  FakeGroupDirectory groups_;
  // Has to stay below groups_, whose address it takes. Members are destroyed in reverse order, so
  // the scope ends while the directory it refers to still exists.
  ScopedPlatform groups_scope_{WithGroups(&groups_)};
};

// The rows describe a single flag that says whether plain lines count, and it starts as on. A
// block IF sets it to the result of its condition, ELSE turns it over and ENDIF sets it to on;
// nothing is stacked. With a true IF, a false IF, +[a]x=1, ENDIF and +[a]y=1 the flag goes on,
// off, on, so x is skipped and y is stored, although the first IF has not met an ENDIF of its own.
TEST_F(ReaderTest, BlocksAndOneLineConditions) {
  struct Row {
    std::string name;
    std::string cmd;
    Rows stored;
  };
  // One-line conditions neither read nor change the flag. Inside a skipped block IFEXISTENV TEMP
  // +[a]b=c still stores its command, and the lines around it stay skipped. What follows such a
  // condition is taken as a command and nothing else, so a comment, an ENDIF or a second condition
  // in that place is dropped.
  const std::vector<Row> rows = {
      {"comments and empty lines only", "; c\n\n   \n\t\t\n  ;x\n;+[a]b=c\n", {}},
      {"newest command first", "+[a]x=1\n-[a]y\n", {"1 DoAllways|[a]|y|", "17 DoAllways|[a]|x|1"}},
      {"leading white space goes", " \t+[a]x=1 \t\n", {"17 DoAllways|[a]|x|1"}},
      {"IF holds: the IF part",
       "if exist file $D/PRESENT.INI\n+[a]b=1\nelse\n+[a]b=2\nendif\n",
       {"17 DoAllways|[a]|b|1"}},
      {"IF fails: the ELSE part",
       "if exist file $D/ABSENT.INI\n+[a]b=1\nelse\n+[a]b=2\nendif\n",
       {"17 DoAllways|[a]|b|2"}},
      {"after ENDIF all lines again", "IF ENV USER = nobody\n+[a]x=1\nENDIF\n+[a]y=1\n", {"17 DoAllways|[a]|y|1"}},
      {"a second IF replaces the state (B holds)",
       "IF ENV USER = nobody\nIF ENV USER = fred\n+[a]x=1\nENDIF\n+[a]y=1\nENDIF\n",
       {"17 DoAllways|[a]|y|1", "17 DoAllways|[a]|x|1"}},
      {"a second IF replaces the state (B fails)",
       "IF ENV USER = fred\nIF ENV USER = nobody\n+[a]x=1\nENDIF\n+[a]y=1\nENDIF\n",
       {"17 DoAllways|[a]|y|1"}},
      {"ELSE twice",
       "IF ENV USER = fred\n+[a]1=1\nELSE\n+[a]2=2\nELSE\n+[a]3=3\nENDIF\n",
       {"17 DoAllways|[a]|3|3", "17 DoAllways|[a]|1|1"}},
      {"ELSE first skips up to the next ELSE", "ELSE\n+[a]b=1\nELSE\n+[a]b=2\n", {"17 DoAllways|[a]|b|2"}},
      {"ELSE first skips up to ENDIF", "ELSE\n+[a]b=1\nENDIF\n+[a]b=2", {"17 DoAllways|[a]|b|2"}},
      {"ELSE first skips up to IF", "ELSE\n+[a]b=1\nIF ENV USER = FRED\n+[a]b=2\n", {"17 DoAllways|[a]|b|2"}},
      {"ENDIF alone is accepted", "ENDIF\n+[a]b=c\n", {"17 DoAllways|[a]|b|c"}},
      {"an open block is not reported", "IF ENV USER = nobody\n+[a]b=c\n", {}},
      {"keywords in any case, whole words only",
       "If ENV USER = nobody\n+[a]x=1\nelse;\n+[a]y=1\nEndIf\n+[a]z=1\n",
       {"17 DoAllways|[a]|z|1"}},
      {"ENDIF. is no keyword", "IF ENV USER = nobody\nENDIF.\n+[a]x=1\nendif\n+[a]y=1\n", {"17 DoAllways|[a]|y|1"}},
      {"text after ELSE and ENDIF is ignored",
       "IF ENV USER = nobody\n+[a]x=1\nELSE +[a]no=1\n+[a]y=1\nENDIF +[a]no=2\n",
       {"17 DoAllways|[a]|y|1"}},
      {"keywords may come from expansion",
       "IF ENV USER = nobody\n+[a]x=1\n  %KW%\n+[a]y=1\n",
       {"17 DoAllways|[a]|y|1"}},
      {"the rest of an IF line is no command",
       "IF EXIST FILE $D/PRESENT.INI +[a]b=c\n+[a]d=e\nENDIF\n",
       {"17 DoAllways|[a]|d|e"}},
      {"IF VIDEO fails", "IF VIDEO VGA\n+[a]x=1\nELSE\n+[a]y=1\nENDIF\n", {"17 DoAllways|[a]|y|1"}},
      {"one-line condition holds, expanded", "IFEXISTENV TEMP +[a]b=%TEMP%\n", {"17 DoAllways|[a]|b|/tmp/t"}},
      {"one-line condition fails", "IFEXISTENV NOSUCH +[a]b=%TEMP%\n", {}},
      {"a true one-liner keeps the active flag",
       "IFEXISTENV TEMP +[a]b=c\n+[a]d=e\n",
       {"17 DoAllways|[a]|d|e", "17 DoAllways|[a]|b|c"}},
      {"a false one-liner keeps the active flag", "IFEXISTENV NOSUCH +[a]b=c\n+[a]d=e\n", {"17 DoAllways|[a]|d|e"}},
      {"one-liners act inside a skipped block",
       "IF ENV USER = nobody\n+[a]x=1\nIFEXISTENV TEMP +[a]b=c\n+[a]x=2\nIFEXISTENV NOSUCH +[a]q=1\n+[a]x=3\n"
       "ENDIF\n+[a]after=1\n",
       {"17 DoAllways|[a]|after|1", "17 DoAllways|[a]|b|c"}},
      {"a one-liner inside a taken block keeps it taken",
       "IF ENV USER = fred\nIFEXISTENV NOSUCH +[a]q=1\n+[a]x=1\nELSE\n+[a]y=1\nENDIF\n",
       {"17 DoAllways|[a]|x|1"}},
      {"the command of a one-liner may carry ?", "IFENV USER FRED ?+[a]b=c\n", {"17 DoNotAllways|[a]|b|c"}},
      {"a second prefix makes no command", "IFMEMBER staff IFENV USER fred +[a]b=c\n", {}},
      {"the command of a one-liner is not a comment", "IFEXISTENV TEMP ;+[a]b=c\n", {}},
      {"the command of a one-liner is not a keyword", "IF ENV USER = nobody\nIFEXISTENV TEMP ENDIF\n+[a]x=1\n", {}},
      {"an empty remainder is no command", "IFEXISTENV TEMP\nIFEXISTENV TEMP   \n", {}},
      {"membership one-liners",
       "IFMEMBER staff +[m]in=1\nIFNMEMBER staff +[m]out=1\nIFNMEMBER other +[m]x=1\n",
       {"17 DoAllways|[m]|x|1", "17 DoAllways|[m]|in|1"}},
      {"an unknown prefix-like word is a command", "IFFY +[a]b=c\n", {}},
      {"replacements do not go into the commands", "r[]a=b\n+[s]k=v\n", {"17 DoAllways|[s]|k|v"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Read(row.cmd), row.stored);
  }
}

// The limit is 1022 bytes without the line end: with CR LF behind it such a line still passes, and
// one byte more stops the reading for good, even in a comment. Bytes after a NUL are dropped from
// the text but still counted: +[a]2=2 has 7 bytes, yet with the NUL and 1100 more the line has
// 1108 and is too long.
TEST_F(ReaderTest, LineReadingRules) {
  const std::string long_value(1022 - 6, 'x');  // "+[a]b=" and the value: 1022 bytes
  struct Row {
    std::string name;
    std::string bytes;
    Rows stored;
    // Rows that set this need the long line as the second of the file, because the expected
    // message ends in :2.
    bool cut_short = false;
  };
  // Texts with a NUL followed by more text in one literal give their length, as the string would
  // otherwise end at that NUL. The count must follow any change of the text: 7 bytes for +[a]x=1,
  // 1 for the NUL, 10 for +[a]junk=1, 1 for LF, 7 for +[a]y=2 and 1 for LF make 27.
  const std::vector<Row> rows = {
      {"CR LF like LF", "+[a]x=1\r\n-[a]y\r\n", {"1 DoAllways|[a]|y|", "17 DoAllways|[a]|x|1"}},
      {"a last line without LF", "+[a]x=1\n+[a]y=2", {"17 DoAllways|[a]|y|2", "17 DoAllways|[a]|x|1"}},
      {"a bare CR ends a line", "+[a]x=1\r+[a]y=2\r", {"17 DoAllways|[a]|y|2", "17 DoAllways|[a]|x|1"}},
      {"a byte-order mark is skipped", "\xEF\xBB\xBF+[a]x=1\n", {"17 DoAllways|[a]|x|1"}},
      {"0x1A ends the file", "+[a]x=1\n\x1A+[a]y=2\n", {"17 DoAllways|[a]|x|1"}},
      {"a line ends at NUL",
       std::string("+[a]x=1\0+[a]junk=1\n+[a]y=2\n", 27),
       {"17 DoAllways|[a]|y|2", "17 DoAllways|[a]|x|1"}},
      {"a line that starts with NUL is empty", std::string("\0+[a]junk=1\n+[a]y=2\n", 20), {"17 DoAllways|[a]|y|2"}},
      {"1022 bytes are read",
       "+[a]b=" + long_value + "\n+[a]c=1\n",
       {"17 DoAllways|[a]|c|1", "17 DoAllways|[a]|b|" + long_value}},
      {"1022 bytes and CR LF are read",
       "+[a]b=" + long_value + "\r\n+[a]c=1\n",
       {"17 DoAllways|[a]|c|1", "17 DoAllways|[a]|b|" + long_value}},
      {"1023 bytes end the reading", "+[a]1=1\n+[a]b=" + long_value + "y\n+[a]3=3\n", {"17 DoAllways|[a]|1|1"}, true},
      {"1023 bytes at the end without LF", "+[a]1=1\n+[a]b=" + long_value + "y", {"17 DoAllways|[a]|1|1"}, true},
      {"a long comment ends the reading too",
       "+[a]1=1\n;" + std::string(1022, ' ') + "\n+[a]3=3\n",
       {"17 DoAllways|[a]|1|1"},
       true},
      {"bytes after a NUL count for the length",
       "+[a]1=1\n+[a]2=2" + std::string(1, '\0') + std::string(1100, 'z') + "\n+[a]3=3\n",
       {"17 DoAllways|[a]|1|1"},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dir_.Write("x.cmd", row.bytes);
    platform_.console.err.clear();
    // Starts as the opposite of what is expected, so the check fails if ReadCmdFile leaves it
    // unset.
    bool cut_short = !row.cut_short;
    std::optional<CommandSet> commands = ReadCmdFile(LogAt(3), CmdName(), &cut_short);
    // A file cut short still gives a set, holding the commands before the long line. The test must
    // stop here if there is none, because the set is dereferenced below.
    ASSERT_TRUE(commands.has_value());
    EXPECT_EQ(cut_short, row.cut_short);
    // A line cut short says where, at level 1.
    EXPECT_EQ(platform_.console.err,
              row.cut_short ? "Line too long, reading stopped: " + CmdName() + ":2\n" : std::string());
    EXPECT_EQ(DumpedCommands(platform_.console, *commands), row.stored);
  }
}

TEST_F(ReaderTest, EveryFileStartsAfresh) {
  EXPECT_EQ(Read("+[new]k=v\n"), Rows{"17 DoAllways|[new]|k|v"});
  // The block stays open with skipping on, so a flag kept from one file to the next would swallow
  // the command of the next Read. The empty result also shows that the command of the first file
  // is gone.
  EXPECT_EQ(Read("IF ENV USER = nobody\n"), Rows{});
  // Nothing of the IF state carries over to the next file.
  EXPECT_EQ(Read("+[next]k=v\n"), Rows{"17 DoAllways|[next]|k|v"});
}

// No result is different from an empty set: a file without commands gives a set with nothing in
// it, a file that does not open gives none.
TEST_F(ReaderTest, FileThatCannotBeOpened) {
  std::string missing = dir_.File("missing.cmd");
  EXPECT_FALSE(ReadCmdFile(LogAt(9), missing));
  EXPECT_EQ(platform_.console.err, "Can't open CMD-File: " + missing + "\n");
  platform_.console.err.clear();
  // Level 0 hides the message but not the failure. err is compared only after the call at level 1,
  // so a line printed here would show up as an extra one.
  EXPECT_FALSE(ReadCmdFile(LogAt(0), missing));
  EXPECT_FALSE(ReadCmdFile(LogAt(1), dir_.path()));  // a folder
  EXPECT_EQ(platform_.console.err, "Can't open CMD-File: " + dir_.path() + "\n");
}

TEST_F(ReaderTest, FileThatCannotBeReadToItsEnd) {
  // Reading a process's own memory from address 0 fails with an I/O error
  // once the file is open.
  const std::string unreadable = "/proc/self/mem";
  // A failure after opening also gives no result, but it has a message of its own. No line about
  // opening may come before it, and the system's text for the error follows on a second line.
  EXPECT_FALSE(ReadCmdFile(LogAt(9), unreadable));
  EXPECT_EQ(platform_.console.err, "Can't read CMD-File: " + unreadable + "\nProblem: Input/output error\n");
  platform_.console.err.clear();
  EXPECT_FALSE(ReadCmdFile(LogAt(0), unreadable));
  EXPECT_EQ(platform_.console.err, "");
}

// A line is shown before anything is done to it: blanks in front stay, %USER% is not yet replaced,
// and empty and skipped lines appear too. The file name comes once, after the last line. Level 4
// shows none of this, so 5 is the lowest level that does.
TEST_F(ReaderTest, VerbosityFiveShowsEveryRawLineAndTheName) {
  Read("; c\nIF ENV USER = nobody\n+[a]x=1\n\nENDIF\n  +[a]y=%USER%\n", 5);
  EXPECT_EQ(platform_.console.err,
            "CMD-File  : ; c\n"
            "CMD-File  : IF ENV USER = nobody\n"
            "CMD-File  : +[a]x=1\n"
            "CMD-File  : \n"
            "CMD-File  : ENDIF\n"
            "CMD-File  :   +[a]y=%USER%\n"
            "CMD-File  : " +
                CmdName() + "\n");
  platform_.console.err.clear();
  Read("+[a]x=1\n", 4);
  EXPECT_EQ(platform_.console.err, "");
}

// Expansion comes before the reader decides what a line is, which is also how %KW% can act as
// ENDIF. Lines without effect can therefore give messages: the single % in the comment and the
// unset NOSUCH in the skipped block are both reported.
TEST_F(ReaderTest, EveryLineIsExpandedAlsoCommentsAndSkippedLines) {
  Read("; 50%\nIF ENV USER = nobody\n+[a]b=%NOSUCH%\nENDIF\n", 3);
  EXPECT_EQ(platform_.console.err,
            "Uneven number of % signs found in:; 50%\n"
            "Environment Variable not found :NOSUCH\n");
}

// Starting from 1, the flag goes to 0 at the failed IF and to 1 at ELSE, stays 1 at ENDIF and goes
// to 0 at the second ELSE. The two one-line conditions are then decided while it is 0: IFMEMBER
// holds and its command is stored, IFEXISTENV fails and its command is not. A skipped line such as
// +[a]skipped=1 leaves its raw text and no verdict.
TEST_F(ReaderTest, VerbosityNineTracesEveryDecision) {
  Read(
      "; note\n"
      "IF ENV USER = nobody\n"
      "+[a]skipped=1\n"
      "ELSE\n"
      "+[a]b=c\n"
      "ENDIF\n"
      "ELSE\n"
      "IFMEMBER staff +[m]s=1\n"
      "IFEXISTENV NOSUCH +[e]x=1\n",
      9);
  const std::string raw = "CMD-File  : ";
  // The order is part of the check: first the raw line, then what it was taken for, then the
  // result of a condition, then the three parts of a command. The group lookup writes its own
  // lines, without the prefix, before the result.
  EXPECT_EQ(platform_.console.err, raw + "; note\n" + raw + "Is comment\n" + raw + "IF ENV USER = nobody\n" + raw +
                                       "Is IF\n" + raw + "IF returns 0\n" + raw + "+[a]skipped=1\n" + raw + "ELSE\n" +
                                       raw + "ELSE, now 1\n" + raw + "+[a]b=c\n" + raw + "Normal command\n" +
                                       "Section: [a]\n"
                                       "Key    : b\n"
                                       "Value  : c\n" +
                                       raw + "ENDIF\n" + raw + "ENDIF, now 1 again\n" + raw + "ELSE\n" + raw +
                                       "ELSE, now 0\n" + raw + "IFMEMBER staff +[m]s=1\n" + raw + "Is IF\n" +
                                       "IFMEMBER found : staff\n"
                                       "Ismemeber of : staff\n"
                                       "Login name: FRED\n"
                                       "Scanning for : STAFF\n"
                                       "Objectname :STAFF\n"
                                       "Buffer contains: FRED\n" +
                                       raw + "IF returns 1\n" + "Remaining part: +[m]s=1\n" + raw + "Normal command\n" +
                                       "Section: [m]\n"
                                       "Key    : s\n"
                                       "Value  : 1\n" +
                                       raw + "IFEXISTENV NOSUCH +[e]x=1\n" + raw + "Is IF\n" + raw + "IF returns 0\n" +
                                       raw + CmdName() + "\n");
  EXPECT_EQ(DumpedCommands(platform_.console, last_), (Rows{"17 DoAllways|[m]|s|1", "17 DoAllways|[a]|b|c"}));
}

// The one-line conditions come in pairs with the same operands, such as IFENV and IFNENV, so
// exactly one command of each pair may be stored. Characters with several kinds are given with
// different parts: -[old] gives code 0, -[boot]shell gives 1 and -[boot]drivers=x.drv gives 2.
TEST_F(ReaderTest, EveryCommandCharacterBlockAndPrefix) {
  dir_.Write("every.cmd", ReplaceAll("; every command character, blocks and one-line conditions\n"
                                     "+[fonts]Helv=helv.fon\n"
                                     "?+[fonts]Tms=tms.fon\n"
                                     "&[386Enh]device=vpd.386\n"
                                     "*[386Enh]Device=VPD.386\n"
                                     "![fonts]Font=new.fon\n"
                                     "-[old]\n"
                                     "-[boot]shell\n"
                                     "-[boot]drivers=x.drv\n"
                                     "_[boot]Drivers=X.DRV\n"
                                     "~[fonts]Font\n"
                                     "~[fonts]Font=old.fon\n"
                                     "#[desktop]\n"
                                     "#[desktop]Wallpaper\n"
                                     "#[desktop]Pattern=1 2\n"
                                     "@[colors]\n"
                                     "@[colors]Background\n"
                                     "@[colors]Window=255 255 255\n"
                                     "/[path]dirs=C:\\FIRST\n"
                                     ">[path]dirs=C:\\LAST\n"
                                     "<[path]dirs=C:\\GONE\n"
                                     "S[user]name=USERNAME\n"
                                     "r[]Helv=Arial\n"
                                     "R[fonts]Tms=Times\n"
                                     "IF ENV USER = FRED\n"
                                     "+[if]then=%USER%\n"
                                     "ELSE\n"
                                     "+[if]else=1\n"
                                     "ENDIF\n"
                                     "IF EXIST FILE $D/present.ini\n"
                                     "+[file]there=1\n"
                                     "ELSE\n"
                                     "+[file]missing=1\n"
                                     "ENDIF\n"
                                     "IFMEMBER staff +[member]staff=1\n"
                                     "IFNMEMBER staff +[member]notstaff=1\n"
                                     "IFENV USER fred +[env]user=fred\n"
                                     "IFNENV USER fred +[env]notfred=1\n"
                                     "IFEXISTENV TEMP +[env]temp=%TEMP%\n"
                                     "IFNEXISTENV TEMP +[env]notemp=1\n"
                                     "IFEXISTFILE $D/PRESENT.INI +[file]exists=1\n"
                                     "IFNEXISTFILE $D/PRESENT.INI +[file]notexists=1\n",
                                     "$D", dir_.path()));
  std::optional<CommandSet> commands = ReadCmdFile(LogAt(0), dir_.File("every.cmd"));
  ASSERT_TRUE(commands.has_value());
  platform_.console.err.clear();
  DumpCommands(LogAt(9), *commands);
  DumpReplaces(LogAt(9), *commands);
  // Commands are listed from the last line of the file to the first: 1 is the IFEXISTFILE line and
  // 27 is +[fonts]Helv=helv.fon. The two replacements keep the order of the file and are numbered
  // on their own. Values were expanded while reading, so %USER% shows as fred, while USERNAME
  // after S has no % and stays a plain name.
  EXPECT_EQ(platform_.console.err,
            "-----BEGIN OF DUMP OF COMMANDS---------------\n"
            "Command-CMD  1 : 17 DoAllways\n"
            "Command-CMD  1 : [file]\n"
            "Command-CMD  1 : exists\n"
            "Command-CMD  1 : 1\n"
            "Command-CMD  2 : 17 DoAllways\n"
            "Command-CMD  2 : [env]\n"
            "Command-CMD  2 : temp\n"
            "Command-CMD  2 : /tmp/t\n"
            "Command-CMD  3 : 17 DoAllways\n"
            "Command-CMD  3 : [env]\n"
            "Command-CMD  3 : user\n"
            "Command-CMD  3 : fred\n"
            "Command-CMD  4 : 17 DoAllways\n"
            "Command-CMD  4 : [member]\n"
            "Command-CMD  4 : staff\n"
            "Command-CMD  4 : 1\n"
            "Command-CMD  5 : 17 DoAllways\n"
            "Command-CMD  5 : [file]\n"
            "Command-CMD  5 : there\n"
            "Command-CMD  5 : 1\n"
            "Command-CMD  6 : 17 DoAllways\n"
            "Command-CMD  6 : [if]\n"
            "Command-CMD  6 : then\n"
            "Command-CMD  6 : fred\n"
            "Command-CMD  7 : 15 DoAllways\n"
            "Command-CMD  7 : [user]\n"
            "Command-CMD  7 : name\n"
            "Command-CMD  7 : USERNAME\n"
            "Command-CMD  8 : 14 DoAllways\n"
            "Command-CMD  8 : [path]\n"
            "Command-CMD  8 : dirs\n"
            "Command-CMD  8 : C:\\GONE\n"
            "Command-CMD  9 : 12 DoAllways\n"
            "Command-CMD  9 : [path]\n"
            "Command-CMD  9 : dirs\n"
            "Command-CMD  9 : C:\\LAST\n"
            "Command-CMD  10 : 13 DoAllways\n"
            "Command-CMD  10 : [path]\n"
            "Command-CMD  10 : dirs\n"
            "Command-CMD  10 : C:\\FIRST\n"
            "Command-CMD  11 : 11 DoAllways\n"
            "Command-CMD  11 : [colors]\n"
            "Command-CMD  11 : Window\n"
            "Command-CMD  11 : 255 255 255\n"
            "Command-CMD  12 : 10 DoAllways\n"
            "Command-CMD  12 : [colors]\n"
            "Command-CMD  12 : Background\n"
            "Command-CMD  12 : \n"
            "Command-CMD  13 : 9 DoAllways\n"
            "Command-CMD  13 : [colors]\n"
            "Command-CMD  13 : \n"
            "Command-CMD  13 : \n"
            "Command-CMD  14 : 8 DoAllways\n"
            "Command-CMD  14 : [desktop]\n"
            "Command-CMD  14 : Pattern\n"
            "Command-CMD  14 : 1 2\n"
            "Command-CMD  15 : 7 DoAllways\n"
            "Command-CMD  15 : [desktop]\n"
            "Command-CMD  15 : Wallpaper\n"
            "Command-CMD  15 : \n"
            "Command-CMD  16 : 6 DoAllways\n"
            "Command-CMD  16 : [desktop]\n"
            "Command-CMD  16 : \n"
            "Command-CMD  16 : \n"
            "Command-CMD  17 : 3 DoAllways\n"
            "Command-CMD  17 : [fonts]\n"
            "Command-CMD  17 : Font\n"
            "Command-CMD  17 : old.fon\n"
            "Command-CMD  18 : 4 DoAllways\n"
            "Command-CMD  18 : [fonts]\n"
            "Command-CMD  18 : Font\n"
            "Command-CMD  18 : \n"
            "Command-CMD  19 : 5 DoAllways\n"
            "Command-CMD  19 : [boot]\n"
            "Command-CMD  19 : Drivers\n"
            "Command-CMD  19 : X.DRV\n"
            "Command-CMD  20 : 2 DoAllways\n"
            "Command-CMD  20 : [boot]\n"
            "Command-CMD  20 : drivers\n"
            "Command-CMD  20 : x.drv\n"
            "Command-CMD  21 : 1 DoAllways\n"
            "Command-CMD  21 : [boot]\n"
            "Command-CMD  21 : shell\n"
            "Command-CMD  21 : \n"
            "Command-CMD  22 : 0 DoAllways\n"
            "Command-CMD  22 : [old]\n"
            "Command-CMD  22 : \n"
            "Command-CMD  22 : \n"
            "Command-CMD  23 : 16 DoAllways\n"
            "Command-CMD  23 : [fonts]\n"
            "Command-CMD  23 : Font\n"
            "Command-CMD  23 : new.fon\n"
            "Command-CMD  24 : 19 DoAllways\n"
            "Command-CMD  24 : [386Enh]\n"
            "Command-CMD  24 : Device\n"
            "Command-CMD  24 : VPD.386\n"
            "Command-CMD  25 : 18 DoAllways\n"
            "Command-CMD  25 : [386Enh]\n"
            "Command-CMD  25 : device\n"
            "Command-CMD  25 : vpd.386\n"
            "Command-CMD  26 : 17 DoNotAllways\n"
            "Command-CMD  26 : [fonts]\n"
            "Command-CMD  26 : Tms\n"
            "Command-CMD  26 : tms.fon\n"
            "Command-CMD  27 : 17 DoAllways\n"
            "Command-CMD  27 : [fonts]\n"
            "Command-CMD  27 : Helv\n"
            "Command-CMD  27 : helv.fon\n"
            "-----END OF DUMP OF COMMANDS---------------\n"
            "-----BEGIN OF DUMP OF REPLACES---------------\n"
            "Replace-CMD  1 : 1 DoNot Match Case\n"
            "Replace-CMD  1 : []\n"
            "Replace-CMD  1 : Helv\n"
            "Replace-CMD  1 : Arial\n"
            "Replace-CMD  2 : 2 Match Case\n"
            "Replace-CMD  2 : [fonts]\n"
            "Replace-CMD  2 : Tms\n"
            "Replace-CMD  2 : Times\n"
            "-----END OF DUMP OF REPLACES---------------\n");
}

}  // namespace
}  // namespace prask
