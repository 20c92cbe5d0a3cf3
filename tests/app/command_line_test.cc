// The command line: options, file names and the choice of the mode.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "gtest/gtest.h"
#include "src/app/command_line.h"
#include "src/app/help.h"
#include "src/app/long_options.h"
#include "src/base/exit.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

// RunCommandLine writes this line to standard error before a mode starts, while --version answers
// with it on standard output. Many tests below compare the whole error text, so one changed
// character here or in the program fails them.
const std::string kBanner = "prask INI, GRP and ICM file tool V2.00  1995.05.05\n";

// Runs with a scratch folder as the current directory.
class CommandLineTest : public ::testing::Test {
 protected:
  // The old folder is noted before the change, because the process has one current directory that
  // later tests share. When getcwd fails, "/" stands in, so the destructor still has a folder to
  // go to.
  CommandLineTest() {
    char buffer[4096];
    old_cwd_ = ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
    EXPECT_EQ(::chdir(dir.path().c_str()), 0);
  }
  // A destructor body runs before the members are destroyed, so the process has left the scratch
  // folder by the time dir goes away.
  ~CommandLineTest() override { EXPECT_EQ(::chdir(old_cwd_.c_str()), 0); }

  // The functions under test take no platform argument. Their output turns up in platform.console,
  // as err for messages and out for answers, and the tests read it there.
  TestPlatform platform;
  ScratchDir dir;

 private:
  std::string old_cwd_;
};

// The rows below fill this struct by position, so the order of the fields is part of the test
// data. A new flag belongs at the end, or the rows have to be changed with it.
struct Flags {
  int Help, NoBanner, Verbose, CreateIni, IcmMode, CompileMode, DecompileMode, SwapHeader, Overwrite, Backup,
      GrpCmdMode, LogToFile;
};

// The values go in by position and must follow the field order of Flags. Two swapped entries would
// still compile and would compare the wrong flags.
Flags FlagsOf(const RunOptions& o) {
  return {o.Help,          o.NoBanner,   o.Verbose,   o.CreateIni, o.IcmMode,    o.CompileMode,
          o.DecompileMode, o.SwapHeader, o.Overwrite, o.Backup,    o.GrpCmdMode, o.LogToFile};
}

// EXPECT_EQ uses this comparison. A field added to Flags has to be added here as well, otherwise a
// difference in it passes unnoticed.
bool operator==(const Flags& a, const Flags& b) {
  return a.Help == b.Help && a.NoBanner == b.NoBanner && a.Verbose == b.Verbose && a.CreateIni == b.CreateIni &&
         a.IcmMode == b.IcmMode && a.CompileMode == b.CompileMode && a.DecompileMode == b.DecompileMode &&
         a.SwapHeader == b.SwapHeader && a.Overwrite == b.Overwrite && a.Backup == b.Backup &&
         a.GrpCmdMode == b.GrpCmdMode && a.LogToFile == b.LogToFile;
}

// gtest prints both sides with this when a row fails. A run with /v7 shows as "H0 !0 V7 N0 I0 C0
// D0 S0 O0 B0 G0 L0", so the differing option can be read off directly.
std::ostream& operator<<(std::ostream& os, const Flags& f) {
  return os << "H" << f.Help << " !" << f.NoBanner << " V" << f.Verbose << " N" << f.CreateIni << " I" << f.IcmMode
            << " C" << f.CompileMode << " D" << f.DecompileMode << " S" << f.SwapHeader << " O" << f.Overwrite << " B"
            << f.Backup << " G" << f.GrpCmdMode << " L" << f.LogToFile;
}

// The rows pin how one argument is told from another. "/v12" gives verbosity 1 without complaint,
// and "/vx" gives 1 with one. "/v/x" has a second slash and counts as a file name. /c is settled
// by the number of names: two names mean compile, one or three mean a batch.
TEST_F(CommandLineTest, ReadsOptionsAndNames) {
  struct Case {
    std::vector<std::string> args;
    Flags flags;  // Help NoBanner Verbose CreateIni Icm Compile Decompile Swap Overwrite Backup Grp Log
    std::vector<std::string> names;
    // The count goes on past the two names that are stored: "a b c" gives the names a and b but
    // the count 3, which is how a mode can tell that there were too many.
    int fcount;
    // This is the whole error output of the row, so an empty string also demands that nothing was
    // printed.
    std::string err;
  } cases[] = {
      {{}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"", ""}, 0, ""},
      {{"/v"}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"", ""}, 0, ""},
      {{"/v7"}, {0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"", ""}, 0, ""},
      {{"-V0"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"", ""}, 0, ""},
      {{"/v12"}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"", ""}, 0, ""},
      {{"/vx"}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"", ""}, 0, "Invalid Verbosemode </vx> found\n"},
      {{"-x"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"", ""}, 0, "Invalid Option <x> found\n"},
      {{"/e", "/Q"},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {"", ""},
       0,
       "Invalid Option <e> found\nInvalid Option <Q> found\n"},
      {{"-"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"", ""}, 0, "Invalid Option <> found\n"},
      {{"/"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"", ""}, 0, "Invalid Option <> found\n"},
      {{"/help"}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"", ""}, 0, ""},
      {{"-H"}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"", ""}, 0, ""},
      {{"/?", "x"}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"x", ""}, 1, ""},
      {{"/!", "/b", "/n", "/o", "/s"}, {0, 1, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0}, {"", ""}, 0, ""},
      {{"/c", "a.icm"}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {"a.icm", ""}, 1, ""},
      {{"/c", "a.grp", "a.gri"}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {"a.grp", "a.gri"}, 2, ""},
      {{"/c", "a", "b", "c"}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {"a", "b"}, 3, ""},
      {{"/d", "/g", "x"}, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, {"x", ""}, 1, ""},
      {{"a.ini", "/b", "b.cmd"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, {"a.ini", "b.cmd"}, 2, ""},
      {{"/etc/samba/x.ini", "/tmp/y.cmd"},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {"/etc/samba/x.ini", "/tmp/y.cmd"},
       2,
       ""},
      {{"/v/x"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"/v/x", ""}, 1, ""},
      {{"a", "b", "c"}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"a", "b"}, 3, ""},
      // Both /l messages are tested against the verbosity read so far.
      {{"/v1", "/l"},
       {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       {"", ""},
       0,
       "-L option found with no = sign\n-L option with no filename found\n"},
      {{"/v1", "/l="}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {"", ""}, 0, "-L option with no filename found\n"},
      {{"/l", "/v1"}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {"", ""}, 0, ""},
  };
  // Options, names and log sink are new for each row, as ReadArguments fills them in place. The
  // console is shared by the rows and has to be cleared by hand.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    platform.console.err.clear();
    RunOptions options;
    FileNames names;
    LogSink sink;
    ReadArguments(c.args, sink, &options, &names);
    EXPECT_EQ(FlagsOf(options), c.flags);
    EXPECT_EQ(names.names[0], c.names[0]);
    EXPECT_EQ(names.names[1], c.names[1]);
    EXPECT_EQ(names.count, c.fcount);
    EXPECT_EQ(platform.console.err, c.err);
  }
}

// In "/lxrun.log" the x stands where the = sign belongs. It is skipped whatever it is, and the
// name starts after it, giving run.log. The /v1 comes first because the complaint about the
// missing sign depends on the verbosity read so far. The later /v9 shows that reading goes on
// afterwards.
TEST_F(CommandLineTest, LogOptionNamesTheFileFromTheFourthCharacter) {
  RunOptions options;
  FileNames names;
  LogSink sink;
  ReadArguments({"/v1", "/lxrun.log", "/v9"}, sink, &options, &names);
  EXPECT_EQ(platform.console.err, "-L option found with no = sign\n");
  // The name is relative, so it lands in the scratch folder, which the fixture made the current
  // directory.
  EXPECT_TRUE(dir.Exists("run.log"));
  EXPECT_EQ(options.Verbose, 9);
}

// The path brings more slashes into the argument, and slashes turn "/v/x" into a file name. With
// "/l=" in front it must stay an option, so the count of names is 0.
TEST_F(CommandLineTest, LogOptionMayNameAnAbsolutePath) {
  RunOptions options;
  FileNames names;
  LogSink sink;
  ReadArguments({"/l=" + dir.File("abs.log"), "/v1"}, sink, &options, &names);
  EXPECT_EQ(names.count, 0);
  // With no names RunMode fails on the name count, which is an easy way to get one message into
  // the log. The log file receives it with CR LF, while the console tests see the same message
  // with a bare LF.
  RunMode(options, Logger(sink, options.Verbose), names, 0);
  EXPECT_EQ(dir.Read("abs.log"), "Wrong number of parameters for INI-file\r\n");
}

// These rows go through the whole of RunCommandLine, so they also pin the order of the output. The
// complaint about -x comes while the arguments are read and stands before the banner; the count
// message follows the banner. With /! the banner is left out.
TEST_F(CommandLineTest, WrongNumberOfNamesPerMode) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"/v1"}, kBanner + "Wrong number of parameters for INI-file\n"},
      {{"/!", "/v1", "a.ini"}, "Wrong number of parameters for INI-file\n"},
      {{"/v1", "a", "b", "c"}, kBanner + "Wrong number of parameters for INI-file\n"},
      {{"/v1", "/c"}, kBanner + "Wrong number of parameters for ICM-file\n"},
      {{"/v1", "/c", "a", "b", "c"}, kBanner + "Wrong number of parameters for ICM-file\n"},
      {{"/v1", "/d", "a.grp"}, kBanner + "Wrong number of parameters for Decompile-GRP-file\n"},
      {{"/v1", "/g", "a.grp"}, kBanner + "Wrong number of parameters for GRP-CMD-file\n"},
      // /c with a third name stays a batch request, which comes first.
      {{"/v1", "/g", "/c", "a.grp", "b.cmd", "c"}, kBanner + "Wrong number of parameters for ICM-file\n"},
      {{"/v1", "/g", "a.grp", "b.cmd", "c"}, kBanner + "Wrong number of parameters for GRP-CMD-file\n"},
      {{"-x", "/v1", "/o"}, "Invalid Option <x> found\n" + kBanner + "Wrong number of parameters for INI-file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    platform.console.err.clear();
    // A wrong count is reported through the exit status as well as the text, so a calling script
    // can notice it at any setting of the banner.
    EXPECT_EQ(RunCommandLine(c.args), kExitNotDone);
    EXPECT_EQ(platform.console.err, c.err);
    EXPECT_EQ(platform.console.out, "");
  }
}

// An empty command line is a case of its own: "/v1" without names gets the message of the INI
// mode, but no argument at all gets a usage hint. The hint goes to standard error. The status is
// written as the plain number 3, because callers see the number and not the constant.
TEST_F(CommandLineTest, NoArgumentAtAllGivesTheUsageHintAndStatus3) {
  EXPECT_EQ(RunCommandLine({}), 3);
  EXPECT_EQ(platform.console.err,
            kBanner + "usage: prask [options] FILE.INI FILE.CMD (prask --help shows every mode)\n");
  EXPECT_EQ(platform.console.out, "");
}

// The answer has to come before the other arguments take effect. In the second row "/l=run.log"
// must not create a log, "-x" must not be reported and a.ini must not be edited, although each
// would have a visible effect in an ordinary run.
TEST_F(CommandLineTest, LongOptionsAnswerAloneAndTouchNoFile) {
  struct Case {
    std::vector<std::string> args;
    // Just the beginning is compared, so the rest of a long answer can change without touching
    // these rows.
    std::string out_begins;
  } cases[] = {
      {{"--version"}, kBanner},
      {{"/l=run.log", "/v9", "-x", "--version", "a.ini", "b.cmd"}, kBanner},
      {{"--help"}, "usage: prask [options] FILE.INI FILE.CMD "},
      {{"/l=run.log", "/?", "--help", "a.ini", "b.cmd"}, "usage: prask [options] FILE.INI FILE.CMD "},
      // --version wins over --help.
      {{"--help", "--version"}, kBanner},
  };
  // The two files form a working edit that would take k out of a.ini. If a row fell through to the
  // INI mode, the check of a.ini at the end of the loop would show it.
  dir.Write("a.ini", "[a]\r\nk=1\r\n");
  dir.Write("b.cmd", "-[a]k\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    platform.console.out.clear();
    platform.console.err.clear();
    EXPECT_EQ(RunCommandLine(c.args), 0);
    EXPECT_EQ(platform.console.out.substr(0, c.out_begins.size()), c.out_begins);
    EXPECT_EQ(platform.console.err, "");
    EXPECT_FALSE(dir.Exists("run.log"));
    EXPECT_EQ(dir.Read("a.ini"), "[a]\r\nk=1\r\n");
  }
}

// The option texts begin with a line end and two blanks, so an option counts when it opens a line
// of its own. A mention in the middle of a description does not satisfy the search.
TEST_F(CommandLineTest, UsageNamesEveryModeOptionAndStatus) {
  RunCommandLine({"--help"});
  const std::string& out = platform.console.out;
  for (const char* text : {"usage: prask [options] FILE.INI FILE.CMD",
                           "usage: prask /c [options] FILE.GRP FILE.GRI",
                           "usage: prask /d [options] FILE.GRP FILE.GRI",
                           "usage: prask /g [options] FILE.GRP FILE.CMD",
                           "usage: prask /c [options] FILE.ICM",
                           "usage: prask --get FILE.INI [section]key",
                           "\n  /b ",
                           "\n  /c ",
                           "\n  /d ",
                           "\n  /g ",
                           "\n  /h, /? ",
                           "\n  /l=FILE ",
                           "\n  /n ",
                           "\n  /o ",
                           "\n  /s ",
                           "\n  /v, /v0-/v9 ",
                           "\n  /! ",
                           "\n  --check ",
                           "\n  --diff ",
                           "\n  --get ",
                           "\n  --help ",
                           "\n  --keep-layout ",
                           "\n  --version ",
                           "\n  0  ",
                           "\n  3  ",
                           "\n  5  "}) {
    EXPECT_NE(out.find(text), std::string::npos) << text;
  }
  // The closing line is 14 characters long with its line end. It must be the very last text, and
  // an output shorter than 14 characters makes substr throw.
  EXPECT_EQ(out.substr(out.size() - 14), "See prask(1).\n");
}

// The option words of a text: "/h, /?" gives /h and /?, "/v0-/v9" gives
// /v0 and /v9, "/l=FILE" gives /l=.
std::vector<std::string> OptionWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // Ends the current word. It is kept if it has more than one character and starts with a slash or
  // two dashes, so a lone "/" or "-" from running text is dropped.
  auto flush = [&] {
    if (word.size() > 1 && (word[0] == '/' || word.rfind("--", 0) == 0)) words.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A dash may open a word or be the second of the two opening dashes. A dash further in, as in
    // --keep-layout, is accepted by the general condition below.
    const bool dash_option = c == '-' && (word.empty() || word == "-");
    // Handles a range. At the second slash of "/v0-/v9" the word is "/v0-"; the dash is removed,
    // "/v0" is stored, and the slash then opens "/v9". Without this step the range would come out
    // as a single word.
    if (c == '/' && !word.empty() && word.back() == '-') {
      word.pop_back();
      flush();
    }
    // Letters, digits and signs are taken when a word is already open, so plain prose collects
    // nothing. The cast matters because isalnum has undefined behaviour for a negative char.
    if (c == '/' || dash_option ||
        (!word.empty() &&
         (std::isalnum(static_cast<unsigned char>(c)) || c == '=' || c == '?' || c == '!' || c == '-'))) {
      word += c;
      // The = sign closes the word, so "/l=FILE" gives "/l=". The letters of FILE then meet an
      // empty word and are ignored.
      if (c == '=') flush();
    } else {
      flush();
    }
  }
  // A word that reaches the end of the text has no following character to close it.
  flush();
  return words;
}

TEST_F(CommandLineTest, UsageAndManualPageNameTheSameOptions) {
  RunCommandLine({"--help"});
  std::set<std::string> usage;
  std::istringstream lines(platform.console.out);
  for (std::string line; std::getline(lines, line);) {
    // Option lines are indented by two blanks and start with a slash or two dashes. Lines such as
    // those of the exit statuses are passed over.
    if (line.rfind("  /", 0) != 0 && line.rfind("  --", 0) != 0) continue;
    // The option column, or a longer option that fills it.
    const size_t column = std::max<size_t>(14, line.find(' ', 2));
    for (const std::string& word : OptionWords(line.substr(0, column))) usage.insert(word);
  }
  // The options of the manual page: the tags of the OPTIONS section.
  std::string page = ReadFileBytes(PRASK_SOURCE_DIR "/man/prask.1");
  // Manual pages write a dash as a backslash and a dash. Each pass shortens the text by one
  // character, so the loop comes to an end.
  for (size_t at; (at = page.find("\\-")) != std::string::npos;) page.replace(at, 2, "-");
  // The search for the end starts one character later, or it would find the OPTIONS heading
  // itself. If that heading is missing, substr throws and the test fails.
  const size_t begin = page.find(".SH OPTIONS"), end = page.find(".SH", begin + 1);
  std::set<std::string> manual;
  std::istringstream section(page.substr(begin, end - begin));
  // In a manual page the line after .TP holds the tag. Since previous is set in the loop header,
  // the continue below updates it too.
  for (std::string line, previous; std::getline(section, line); previous = line) {
    if (previous != ".TP") continue;
    for (const std::string& word : OptionWords(line)) manual.insert(word);
  }
  EXPECT_EQ(usage, manual);
  // Two empty sets would also be equal. These four words, one from each form of entry, prove that
  // the parsing found something.
  EXPECT_TRUE(usage.count("--check") && usage.count("/l=") && usage.count("/?") && usage.count("/v9"));
}

// The word may stand before the names or between them, and it must not be counted as a name. It is
// not among the twelve flags compared above, so it is checked here.
TEST_F(CommandLineTest, KeepLayoutIsALongOptionAnywhereAmongTheNames) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--keep-layout", "a.ini", "b.cmd"}, {"a.ini", "--keep-layout", "/b", "b.cmd"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    platform.console.err.clear();
    RunOptions options;
    FileNames names;
    LogSink sink;
    ReadArguments(args, sink, &options, &names);
    EXPECT_TRUE(options.KeepLayout);
    EXPECT_EQ(names.count, 2);
    EXPECT_EQ(names.names[0], "a.ini");
    EXPECT_EQ(platform.console.err, "");
  }
  RunOptions options;
  FileNames names;
  LogSink sink;
  ReadArguments({"a.ini", "b.cmd"}, sink, &options, &names);
  EXPECT_FALSE(options.KeepLayout) << "the normal form is the default";
}

// A misspelt long option stops the run before anything else happens, even the banner. The guess
// ignores case, since --HELP leads to --help, and allows two letters of difference, as in
// "--help=1". With --dry-run nothing is near enough, and with --gel two options are equally near,
// so both end without a guess.
TEST_F(CommandLineTest, UnknownLongOptionsEndTheRunWithASuggestion) {
  // The files make a valid edit that would set k to 1. An option that was skipped instead of
  // refused would show in WIN.INI.
  dir.Write("WIN.INI", "[a]\r\nk=0\r\n");
  dir.Write("T.CMD", "+[a]k=1\n");
  struct Row {
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {{"--chek", "WIN.INI", "T.CMD"}, "Unknown option <--chek>\nDid you mean <--check>?\n"},
      {{"--Check", "WIN.INI", "T.CMD"}, "Unknown option <--Check>\nDid you mean <--check>?\n"},
      {{"WIN.INI", "T.CMD", "--dry-run"}, "Unknown option <--dry-run>\n"},
      {{"--HELP"}, "Unknown option <--HELP>\nDid you mean <--help>?\n"},
      {{"--help=1"}, "Unknown option <--help=1>\nDid you mean <--help>?\n"},
      {{"--versions"}, "Unknown option <--versions>\nDid you mean <--version>?\n"},
      {{"---help"}, "Unknown option <---help>\nDid you mean <--help>?\n"},
      {{"--"}, "Unknown option <-->\n"},
      {{"--keep-layouts"}, "Unknown option <--keep-layouts>\nDid you mean <--keep-layout>?\n"},
      {{"--Keep-Layout"}, "Unknown option <--Keep-Layout>\nDid you mean <--keep-layout>?\n"},
      // The first unknown one is reported.
      {{"--dif", "--gt"}, "Unknown option <--dif>\nDid you mean <--diff>?\n"},
      // --get and --help are both two letters from --gel: no guess.
      {{"--gel"}, "Unknown option <--gel>\n"},
      {{"/v9", "/l=" + dir.File("run.log"), "--x", "WIN.INI", "T.CMD"}, "Unknown option <--x>\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    platform.console.err.clear();
    EXPECT_EQ(RunCommandLine(row.args), kExitNotDone);
    EXPECT_EQ(platform.console.err, row.err);
  }
  // Nothing was read or written: no edit, no log file.
  EXPECT_EQ(dir.Read("WIN.INI"), "[a]\r\nk=0\r\n");
  EXPECT_FALSE(dir.Exists("WIN.bak"));
  EXPECT_FALSE(dir.Exists("run.log"));
  // --version and --help still win.
  EXPECT_EQ(RunCommandLine({"--chek", "--version"}), kExitDone);
}

// The empty string means that there is no guess. One letter too many, one missing and two swapped
// ones are all near enough.
TEST(LongOptions, ASuggestionIsMadeOnlyWhenOneOptionIsNear) {
  EXPECT_EQ(SuggestLongOption("--gett"), "--get");
  EXPECT_EQ(SuggestLongOption("--cdm"), "--cmd");
  EXPECT_EQ(SuggestLongOption("--gt"), "--get");
  EXPECT_EQ(SuggestLongOption("--keep-lay"), "");  // three letters away
  EXPECT_EQ(SuggestLongOption("--keeplayout"), "--keep-layout");
  // --get and --diff are both two letters from --dit and from --gif.
  EXPECT_EQ(SuggestLongOption("--dit"), "");
  EXPECT_EQ(SuggestLongOption("--gif"), "");
}

// The files named here do not exist, so the runs fail, but the first progress message already
// tells which mode was entered. The last two rows show that /g wins over /d, and over /c with two
// names, in the orders given.
TEST_F(CommandLineTest, ModeTableCallsTheRightMode) {
  struct Case {
    std::vector<std::string> args;
    std::string first_message;  // the mode's first progress message
  } cases[] = {
      {{"/v5", "/c", "x.icm"}, "ICM-File  : x.icm\n"},
      {{"/v5", "a.ini", "b.cmd"}, "INI-Scan  : a.ini\n"},
      {{"/v5", "/d", "g.grp", "g.gri"}, "GRP-DC-GRP: g.grp\n"},
      {{"/v5", "/c", "g.grp", "g.gri"}, "GRP-CO-GRP: g.grp\n"},
      {{"/v9", "/g", "/c", "g.grp", "e.cmd"}, "TMPFilename :"},
      {{"/v9", "/d", "/g", "g.grp", "e.cmd"}, "TMPFilename :"},
  };
  // A /g run without TEMP and TMP reports that they are missing, and that message could stand
  // where the row expects the temporary name.
  platform.env.entries() = {{"TEMP", dir.path()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    platform.console.err.clear();
    platform.console.out.clear();
    RunCommandLine(c.args);
    // The next line cuts the banner off. With less output than that, substr would throw instead of
    // giving a readable failure.
    ASSERT_GE(platform.console.err.size(), kBanner.size());
    EXPECT_EQ(platform.console.err.substr(kBanner.size(), c.first_message.size()), c.first_message);
  }
}

// /? decides the run although it stands between two names and after other options. The /! does not
// suppress the banner here, and the banner goes to standard error, so standard output equals the
// stored help text byte for byte.
TEST_F(CommandLineTest, HelpShowsBannerAndPagesWhateverElseIsGiven) {
  EXPECT_EQ(RunCommandLine({"/!", "/v9", "a.ini", "/?", "b.cmd"}), 0);
  EXPECT_EQ(platform.console.err, kBanner);
  EXPECT_EQ(platform.console.out, ReadFileBytes(PRASK_SOURCE_DIR "/tests/golden/help.txt"));
  EXPECT_FALSE(dir.Exists("a.bak"));
}

// Six pauses take the six characters a, b, c, line end, x and y, which leaves the position at 6. A
// line end is thus one character like the others. Without a terminal no input is used up, but the
// output is still flushed.
TEST(Help, PausesReadOneCharacterEachOnATerminalOnly) {
  for (bool interactive : {true, false}) {
    SCOPED_TRACE(interactive);
    TestPlatform platform;
    platform.console.interactive = interactive;
    platform.console.input = "abc\nxyz";
    ShowHelp();
    EXPECT_EQ(platform.console.input_pos, interactive ? 6u : 0u) << "six pauses, or none";
    // Output is flushed before every pause reads.
    EXPECT_GE(platform.console.out_flushes, 6);
  }
}

TEST(Help, GoldenTextHasItsOddities) {
  std::string golden = ReadFileBytes(PRASK_SOURCE_DIR "/tests/golden/help.txt");
  EXPECT_NE(golden.find("prask {[options] <filename> [options]} \n"), std::string::npos);
  // The hex escape ends before the t, which is no hex digit, so the text holds the single byte
  // 0x0B there.
  EXPECT_NE(golden.find("device=F:user%USER%TEMP\x0btda.386\n"), std::string::npos);
  size_t prompts = 0;
  // The search goes on one character after each hit. The six prompts in the stored text match the
  // six pauses counted in the test above.
  for (size_t p = golden.find(kHelpPrompt); p != std::string::npos; p = golden.find(kHelpPrompt, p + 1)) ++prompts;
  EXPECT_EQ(prompts, 6u);
}

}  // namespace
}  // namespace prask
