/*
 * Runs ICM batch files in a scratch folder and checks which lines took effect, what was printed
 * and whether the batch counts as done. Most tests write a batch with placeholders, let the
 * fixture fill in the paths and run it through RunIcmFile. Command lines that ran leave a key in
 * OUT.INI, so the order of the keys there is the order of execution. Messages come from the fake
 * console, which has to be cleared between runs. The later tests cover nested batches, read
 * errors, line length and a program end in the middle of a batch, where state from one run must
 * not reach the next.
 */
#include "src/app/icm_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forwarding_fs.h"
#include "platform/text_lines.h"
#include "src/progman/gri_to_grp.h"
#include "src/progman/grp_to_gri.h"
#include "src/base/exit.h"
#include "tests/testing/fake_groups.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

// Splits at line feeds. A last line without one still counts, and a final line feed adds no empty
// line: "a\n\nb" gives a, an empty line and b. A carriage return would stay part of its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Whole lines are compared, so a message that merely begins with the wanted text is not counted.
size_t CountLines(const std::string& text, const std::string& line) {
  size_t count = 0;
  for (const std::string& l : Lines(text)) count += l == line ? 1 : 0;
  return count;
}

// Every line of `expected` is a whole line of `text`, in this order (other
// lines may stand between them).
::testing::AssertionResult HasLinesInOrder(const std::string& text, const std::vector<std::string>& expected) {
  std::vector<std::string> lines = Lines(text);
  // The position moves forward only, which is what enforces the order.
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < lines.size() && lines[at] != want) ++at;
    if (at == lines.size()) {
      return ::testing::AssertionFailure() << "missing (or out of order): \"" << want << "\"\nin:\n" << text;
    }
    // Stepping past the match means that a message expected twice needs two lines of its own.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// The batches run in a scratch folder with an INI file OUT.INI holding the
// empty section [Run] and CMD files a.CMD to e.CMD, each adding its own key
// to [Run]. In texts, {D} stands for the folder and {a} to {e} for the line
// that edits OUT.INI with that CMD file; OUT.INI then shows which of them
// ran, in their order.
class IcmBatchTest : public ::testing::Test {
 protected:
  // File a.CMD holds "+[Run]a=1", and the others follow the same pattern. T is set to 1 for the
  // conditions, while F is left unset, so a test on F fails.
  void SetUp() override {
    dir_.Write("OUT.INI", "[Run]\r\n");
    for (char key = 'a'; key <= 'e'; ++key) {
      dir_.Write(std::string(1, key) + ".CMD", std::string("+[Run]") + key + "=1\r\n");
    }
    platform_.env.entries() = {{"T", "1"}, {"TEMP", dir_.path()}};
  }

  std::string Fill(std::string text) const {
    // The search goes on from the place of the replacement, which is fine as long as the folder
    // name does not contain the token itself.
    for (size_t at = text.find("{D}"); at != std::string::npos; at = text.find("{D}", at)) {
      text.replace(at, 3, dir_.path());
    }
    // {c} becomes the path of OUT.INI, a blank and the path of c.CMD, which is a complete command
    // line. The token can therefore follow a condition or options on the same line.
    for (char key = 'a'; key <= 'e'; ++key) {
      const std::string token = std::string("{") + key + "}";
      const std::string run = dir_.File("OUT.INI") + " " + dir_.File(std::string(1, key) + ".CMD");
      for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
        text.replace(at, token.size(), run);
      }
    }
    return text;
  }

  // OUT.INI after the lines of the given keys ran, in this order.
  static std::string RanKeys(const std::string& keys) {
    // An added key goes to the end of the section, so "ca" stands for a file where c ran before a.
    std::string ini = "[Run]\r\n";
    for (char key : keys) ini += std::string(1, key) + "=1\r\n";
    return ini;
  }

  // Writes `icm` (filled) as `name` and runs it; returns the messages.
  std::string Run(const std::string& icm, const RunOptions& options, const std::string& name = "RUN.ICM") {
    // The file is written anew and the console cleared, so the returned text belongs to this run
    // alone. The logger gets the verbosity of the options; with two different values the traces
    // would not fit the run.
    dir_.Write(name, Fill(icm));
    platform_.console.err.clear();
    RunIcmFile(options, LogAt(options.Verbose), dir_.File(name), 0);
    return platform_.console.err;
  }

  TestPlatform platform_;
  ScratchDir dir_;
};

// The block state is a single switch, not a stack. In "an inner IF replaces the outer state" the
// first IF turns it on, the second turns it off, {a} is skipped, and ENDIF turns it on for {b}.
// ELSE flips it even without an IF, which is why of two ELSE lines the second lets {b} run.
TEST_F(IcmBatchTest, BlockStateDecidesWhichCommandLinesRun) {
  struct Case {
    const char* name;
    const char* icm;
    // The keys appear in the order of execution. For the row with "cb" the inner batch adds c from
    // within a skipped block. The inner batch ends switched off, but the outer state is its own,
    // so b runs after ENDIF.
    const char* ran;
    const char* inner;  // INNER.ICM, when the batch uses one
  };
  // Some rows depend on the order of the steps. Variables are replaced before a line is
  // classified, so "%SEMI%{a}" turns into a remark. A keyword must be the whole first word, so
  // "ENDIF;" does not end the block. The byte 1A ends the file, so {c} behind it does not run.
  const Case cases[] = {
      {"plain lines, last without line end", "{a}\n{b}", "ab", nullptr},
      {"IF that holds", "IF ENV T = 1\n{a}\nELSE\n{b}\nENDIF\n{c}\n", "ac", nullptr},
      {"IF that does not hold", "IF ENV F = 1\n{a}\nELSE\n{b}\nENDIF\n{c}\n", "bc", nullptr},
      {"keywords in any case, ELSE with more words", "if env t = 1\n{a}\nelse whatever\n{b}\nEndIf\n{c}\n", "ac",
       nullptr},
      {"ELSE as the first line", "ELSE\n{a}\nENDIF\n{b}\n", "b", nullptr},
      {"ELSE twice", "ELSE\n{a}\nELSE\n{b}\n", "b", nullptr},
      {"ENDIF without IF", "ENDIF\n{a}\n", "a", nullptr},
      {"an inner IF replaces the outer state", "IF ENV T = 1\nIF ENV F = 1\n{a}\nENDIF\n{b}\n", "b", nullptr},
      {"IF lines are evaluated inside a skipped block", "IF ENV F = 1\nIF ENV T = 1\n{a}\nENDIF\n", "a", nullptr},
      {"IF without ENDIF lasts to the end", "IF ENV F = 1\n{a}\n{b}\n", "", nullptr},
      {"IF EXIST and NEXIST in any case", "if exist file {D}/A.cmd\n{a}\nendif\nIF NEXIST FILE {D}/a.CMD\n{b}\nENDIF\n",
       "a", nullptr},
      {"an IF that cannot be evaluated is false", "IF VIDEO VGA\n{a}\nENDIF\n{b}\n", "b", nullptr},
      {"a true one-line condition runs inside a skipped block", "IF ENV F = 1\nIFENV T 1 {a}\n{b}\nENDIF\n{c}\n", "ac",
       nullptr},
      {"one-line conditions leave the state as it was", "IFENV T 1 {a}\nIFENV F 1 {b}\n{c}\n", "ac", nullptr},
      {"one-line prefixes in any case", "ifnenv T 2 {a}\nIfExistEnv T {b}\nIFNEXISTENV T {c}\n", "ab", nullptr},
      {"file prefixes and blanks before the command",
       "IFEXISTFILE {D}/a.CMD \t  {a}\nIFNEXISTFILE {D}/a.CMD {b}\n"
       "IFNEXISTFILE {D}/*.CMD {c}\n",
       "ac", nullptr},
      {"only the whole first word is a keyword", "IF ENV F = 1\nENDIF;\nELSEWHERE\n{a}\nENDIF\n{b}\n", "b", nullptr},
      {"remarks never run", "; {a}\n# {b}\n{c}\n", "c", nullptr},
      {"leading blanks and tabs are stripped", "  \tIF ENV F = 1\n   {a}\n\tENDIF\n {b}\n", "b", nullptr},
      {"empty and blank-only lines are skipped", "\n \t \n{a}\n\n", "a", nullptr},
      {"expansion before the line is looked at", "%SEMI%{a}\nIF ENV %NAME% = 1\n{b}\nENDIF\n", "b", nullptr},
      {"CR LF line ends and the end-of-file byte", "{a}\r\n{b}\r\n\x1A{c}\r\n", "ab", nullptr},
      {"a third file name runs nothing", "{a} {D}/b.CMD\n{c}\n", "c", nullptr},
      {"a nested batch has its own block state", "IF ENV F = 1\nIFENV T 1 /c {D}/INNER.ICM\n{a}\nENDIF\n{b}\n", "cb",
       "{c}\nIF ENV F = 1\n"},
      {"the outer state survives a nested batch", "/c {D}/INNER.ICM\n{a}\n", "ca", "{c}\nELSE\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset the keys of earlier rows would still be in the file and hide what the row
    // itself did.
    dir_.Write("OUT.INI", "[Run]\r\n");
    if (c.inner != nullptr) dir_.Write("INNER.ICM", Fill(c.inner));
    // The whole environment is replaced, so a variable set by one row cannot change the next. SEMI
    // and NAME serve the row about expansion.
    platform_.env.entries() = {{"T", "1"}, {"SEMI", ";"}, {"NAME", "T"}};
    Run(c.icm, Verbosity(0));
    EXPECT_EQ(dir_.Read("OUT.INI"), RanKeys(c.ran));
  }
}

// The traces show the state after the switch: ELSE behind a true IF prints DOIt-FALSE, and ENDIF
// prints DOIt-TRUE. A command line in a skipped block is still traced, with its text and DOIt
// FALSE.
TEST_F(IcmBatchTest, TracesOfTheBlockState) {
  struct Case {
    const char* name;
    const char* icm;
    int verbose;
    std::vector<std::string> messages;  // all of them, after "ICM-File  : "
  };
  const Case cases[] = {
      {"empty file", "", 5, {}},
      {"empty file at verbosity 4", "", 4, {}},
      {"empty and blank lines are traced",
       "\n \t\n; note\n# %T%\n",
       9,
       {"ICM       : ", "ICM       : ", "ICM       : ; note", "Remark     :; note", "ICM       : # %T%",
        "Remark     :# 1"}},
      {"a block",
       "IF ENV T = 1\nELSE\nx  y\nENDIF\n",
       9,
       {"ICM       : IF ENV T = 1", "ICM-IF    : returns TRUE", "ICM       : ELSE", "ICM-ELSE  : DOIt-FALSE",
        "ICM       : x  y", "ICM-Line  : DOIt FALSE x  y", "ICM       : ENDIF", "ICM-ENDIF : DOIt-TRUE"}},
      {"a false IF, then ELSE",
       "IF ENV F = 1\nELSE\n",
       9,
       {"ICM       : IF ENV F = 1", "ICM-IF    : returns FALSE", "ICM       : ELSE", "ICM-ELSE  : DOIt-TRUE"}},
      {"one-line conditions",
       "IFENV T 1   /v0 x\nIFENV F 1 /v0 x\n",
       9,
       {"ICM       : IFENV T 1   /v0 x", "ICM-IF    : returns TRUE", "Remaining part: /v0 x",
        // The line fails: it says why, also at /v0.
        "Wrong number of parameters for INI-file", "ICM       : IFENV F 1 /v0 x", "ICM-IF    : returns FALSE"}},
      {"a true one-line condition with nothing after it",
       "IFEXISTENV T",
       9,
       {"ICM       : IFEXISTENV T", "ICM-IF    : returns TRUE",
        "Remaining part: ", "Wrong number of parameters for INI-file"}},
      {"block traces need verbosity 9", "IF ENV T = 1\nELSE\nx\nENDIF\n; r\n", 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string icm = dir_.File("RUN.ICM");
    // The open and close messages appear from verbosity 5 on, while the traces of lines need 9.
    // The rows list just what lies between, and the frame is added here.
    std::string expected = c.verbose >= 5 ? "ICM-File  : " + icm + "\n" : "";
    for (const std::string& line : c.messages) expected += line + "\n";
    if (c.verbose >= 5) expected += "ICM-Close\n";
    // The complete text is compared, so a stray extra trace fails the row too.
    EXPECT_EQ(Run(c.icm, Verbosity(c.verbose)), expected);
  }
}

// Options on a batch line follow rules of their own. /! and /l belong to the command line and are
// refused here, but the line still does its edit. Help on a line suppresses the line. The wording
// also differs: "Invalid Option q" here, "Invalid Option <q> found" on the command line.
TEST_F(IcmBatchTest, MessagesOfCommandLines) {
  struct Case {
    const char* name;
    const char* icm;
    int verbose;
    std::vector<std::string> messages;  // whole lines, in this order
    const char* ran;
  };
  const Case cases[] = {
      {"banner and log options are invalid, the rest runs",
       "/! /l={D}/x.log {a}\n",
       1,
       {"Invalid Option !", "Invalid Option l"},
       "a"},
      {"unknown letters as typed", "-q /Z {a}\n", 1, {"Invalid Option q", "Invalid Option Z"}, "a"},
      {"a lone dash", "- {a}\n", 1, {"Invalid Option "}, "a"},
      {"bad verbosity digit", "/vx {a}\n", 0, {"Invalid Verbosemode /vx"}, "a"},
      {"help on a line runs nothing", "/? {a}\n-h {b}\n", 3, {"ICM-Help Option found", "ICM-Help Option found"}, ""},
      {"help message needs verbosity 3", "/? {a}\n{b}\n", 2, {}, "b"},
      {"a line of options only", "/b /o\n", 1, {"Wrong number of parameters for INI-file"}, ""},
      {"a third name", "{a} {D}/c.CMD\n", 1, {"Wrong number of parameters for INI-file"}, ""},
      {"/c without a name", "/c\n", 1, {"Wrong number of parameters for ICM-file"}, ""},
      {"/c with three names", "/c {a} x\n", 1, {"Wrong number of parameters for ICM-file"}, ""},
      {"/d with one name", "/d {D}/x.grp\n", 1, {"Wrong number of parameters for Decompile-GRP-file"}, ""},
      {"/g with one name", "/g {D}/x.grp\n", 1, {"Wrong number of parameters for GRP-CMD-file"}, ""},
      {"a failing line says why at any verbosity",
       "/c\n/d x\n{a}\n",
       0,
       {"Wrong number of parameters for ICM-file", "Wrong number of parameters for Decompile-GRP-file"},
       "a"},
      {"a line that only warns stays silent at /v0", "-q {a}\n", 0, {}, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("OUT.INI", "[Run]\r\n");
    const std::string err = Run(c.icm, Verbosity(c.verbose));
    EXPECT_TRUE(HasLinesInOrder(err, c.messages));
    // An empty list of expected lines is satisfied by every text, so silence needs this separate
    // check.
    if (c.messages.empty()) {
      EXPECT_EQ(err, "");
    }
    EXPECT_EQ(dir_.Read("OUT.INI"), RanKeys(c.ran));
  }
  // The first row named this file in its /l option, so this proves that a batch line cannot open a
  // log.
  EXPECT_FALSE(dir_.Exists("x.log"));
}

// A line works on its own copy of the options. Both lines start the same inner batch, but the
// output holds one set of traces: the first line runs it at 9, the second at the 1 of the whole
// run.
TEST_F(IcmBatchTest, VerbosityOfALineHoldsForThatLineOnly) {
  dir_.Write("INNER.ICM", "; hi\n");
  const std::string inner = dir_.File("INNER.ICM");
  std::string err = Run("/v9 /c {D}/INNER.ICM\n/c {D}/INNER.ICM\n", Verbosity(1));
  EXPECT_EQ(err, "ICM-File  : " + inner + "\nICM       : ; hi\nRemark     :; hi\nICM-Close\n");

  // The INI edit of a line sees the line's verbosity too.
  err = Run("/v5 {a}\n{b}\n", Verbosity(1));
  // Both lines edit OUT.INI. The message appears once because /v5 ended with its line.
  EXPECT_EQ(CountLines(err, "INI-Scan  : " + dir_.File("OUT.INI")), 1u);
  EXPECT_EQ(dir_.Read("OUT.INI"), RanKeys("ab"));
}

TEST_F(IcmBatchTest, BackupIsInheritedAndALineChangesOnlyItsOwnCopy) {
  dir_.Write("ONE.INI", "[Run]\r\n");
  dir_.Write("TWO.INI", "[Run]\r\n");
  // Backup set in the starting options applies to the lines of the batch, although the line itself
  // has no /b.
  RunOptions backup = Verbosity(0);
  backup.Backup = true;
  Run("{D}/ONE.INI {D}/a.CMD\n", backup);
  EXPECT_EQ(dir_.Read("ONE.INI"), "[Run]\r\na=1\r\n");
  EXPECT_EQ(dir_.Read("ONE.bak"), "[Run]\r\n");

  // /b on one line does not carry over to the next one.
  Run("/b {D}/TWO.INI {D}/a.CMD\n{D}/OUT.INI {D}/b.CMD\n", Verbosity(0));
  EXPECT_EQ(dir_.Read("TWO.bak"), "[Run]\r\n");
  EXPECT_EQ(dir_.Read("OUT.INI"), RanKeys("b"));
  EXPECT_FALSE(dir_.Exists("OUT.bak"));

  // A nested batch starts from the options of its /c line.
  dir_.Write("INNER.ICM", Fill("{c}\n"));
  // The backup holds "b" and the file "bc", so the copy was made inside the nested batch, just
  // before c was added. This shows that /b travelled with the /c line.
  Run("/b /c {D}/INNER.ICM\n", Verbosity(0));
  EXPECT_EQ(dir_.Read("OUT.INI"), RanKeys("bc"));
  EXPECT_EQ(dir_.Read("OUT.bak"), RanKeys("b"));

  // /n is inherited as well.
  RunOptions create = Verbosity(0);
  // NEW.INI does not exist. The inherited flag allows the line to create it, as /n would.
  create.CreateIni = true;
  Run("{D}/NEW.INI {D}/d.CMD\n", create);
  EXPECT_EQ(dir_.Read("NEW.INI"), "[Run]\r\nd=1\r\n");
}

// Unlike the other long options, --keep-layout is a word of ICM lines: for
// the files its line edits, and inherited like the letters.
TEST_F(IcmBatchTest, KeepLayoutIsAWordOfALineAndInherited) {
  // Blanks at the ends of lines make the two forms differ. The normal form drops them but keeps
  // those around the = sign, so "x = 1 " becomes "x = 1". With the layout kept, the old lines stay
  // byte for byte and the new key is added below.
  const std::string laid_out = "[Run]  \r\nx = 1 \r\n";
  const std::string kept = "[Run]  \r\nx = 1 \r\na=1\r\n";
  const std::string normal = "[Run]\r\nx = 1\r\na=1\r\n";
  dir_.Write("ONE.INI", laid_out);
  dir_.Write("TWO.INI", laid_out);
  // The word stands between the two names and must not be taken for a name. The second line lacks
  // it and gets the normal form, so it held for one line.
  const std::string err = Run("{D}/ONE.INI --keep-layout {D}/a.CMD\n{D}/TWO.INI {D}/a.CMD\n", Verbosity(1));
  EXPECT_EQ(err, "");
  EXPECT_EQ(dir_.Read("ONE.INI"), kept);
  EXPECT_EQ(dir_.Read("TWO.INI"), normal);

  dir_.Write("ONE.INI", laid_out);
  RunOptions keep = Verbosity(1);
  keep.KeepLayout = true;
  Run("{D}/ONE.INI {D}/a.CMD\n", keep);
  EXPECT_EQ(dir_.Read("ONE.INI"), kept);

  // The other long options stay unknown on a line.
  EXPECT_EQ(Run("--check {a}\n", Verbosity(1)), "Invalid Option -\n");
}

// A line must choose its mode from its own letters. With two names and no letter it is an INI
// edit, and a key in OUT.INI proves that none of the four flags came through.
TEST_F(IcmBatchTest, ModeFlagsOfTheStartingRunAreCleared) {
  // As the command line leaves them for /c, and more: each would send the
  // line to another mode, or to none.
  RunOptions outer = Verbosity(0);
  outer.Help = true;
  outer.IcmMode = true;
  outer.CompileMode = true;
  outer.DecompileMode = true;
  Run("{a}\n", outer);
  EXPECT_EQ(dir_.Read("OUT.INI"), RanKeys("a"));
}

// A group file with one item, built from GRI text.
constexpr const char kGroupGri[] =
    "[Group Info]\r\nPRGName=Tools\r\n[Notepad]\r\nCommand=NOTEPAD.EXE\r\nEXEDir=C:\\WINDOWS\\\r\n";

TEST_F(IcmBatchTest, SwapHeaderIsClearedForEveryLine) {
  dir_.Write("G.GRI", kGroupGri);
  RunOptions swap = Verbosity(0);
  // The flag is set for the run, yet the first two lines must work without it. The third turns it
  // on for itself with /s.
  swap.SwapHeader = true;
  // /c with two names compiles; without /s the section names the title.
  Run("/c {D}/G.GRP {D}/G.GRI\n/d {D}/G.GRP {D}/PLAIN.GRI\n/s /d {D}/G.GRP {D}/SWAP.GRI\n", swap);
  // A complaint of the compiler here would mean that it read the section name in the swapped
  // sense.
  EXPECT_EQ(platform_.console.out.find("found, but"), std::string::npos) << platform_.console.out;
  const std::string plain = dir_.Read("PLAIN.GRI");
  EXPECT_NE(plain.find("\r\n[Notepad]\r\nCommand=NOTEPAD.EXE\r\nEXEDir=C:\\WINDOWS\\\r\n"), std::string::npos) << plain;
  const std::string swapped = dir_.Read("SWAP.GRI");
  // In the swapped form the section carries the full path of the program and the title moves into
  // IconTitle, so the two texts cannot be confused.
  EXPECT_NE(swapped.find("\r\n[C:\\WINDOWS\\NOTEPAD.EXE]\r\nIconTitle=Notepad\r\n"), std::string::npos) << swapped;
}

TEST_F(IcmBatchTest, GrpEditIsInherited) {
  dir_.Write("G.GRI", kGroupGri);
  ASSERT_TRUE(CompileGri(RunOptions(), LogAt(0), dir_.File("G.GRP"), dir_.File("G.GRI")));
  dir_.Write("EDIT.CMD", "+[Notepad]IconNr=3\r\n");
  RunOptions grp = Verbosity(1);
  grp.GrpCmdMode = true;
  // /d does not stop a GRP edit; /c with one name still starts a batch.
  dir_.Write("INNER.ICM", "");
  const std::string err = Run("/d {D}/G.GRP {D}/EDIT.CMD\n{D}/G.GRP\n/c {D}/INNER.ICM\n", grp);
  // One message for three lines: the second has a single name and fails the count. The first edits
  // the group in spite of its /d, and the third runs an empty batch, both in silence.
  EXPECT_EQ(err, "Wrong number of parameters for GRP-CMD-file\n");

  ASSERT_TRUE(DecompileGrp(RunOptions(), LogAt(0), dir_.File("G.GRP"), dir_.File("CHECK.GRI")));
  const std::string gri = dir_.Read("CHECK.GRI");
  EXPECT_NE(gri.find("IconNr=3\r\n"), std::string::npos) << gri;
}

// The workstation setup: administrators get their INI settings with a
// backup, everyone else the user settings; the group file is edited where it
// exists; the user's own batch runs last.
TEST_F(IcmBatchTest, WorkstationSetupBatch) {
  constexpr const char kSetup[] =
      "; workstation setup\n"
      "IF MEMBER OF ADMINS\n"
      "/b {D}/WIN.INI {D}/ADMIN.CMD\n"
      "ELSE\n"
      "{D}/WIN.INI {D}/USER.CMD\n"
      "ENDIF\n"
      "IFEXISTFILE {D}/MAIN.GRP /g {D}/MAIN.GRP {D}/MAIN.CMD\n"
      "/c {D}/%USER%.ICM\n";
  constexpr const char kWinIni[] = "[Desktop]\r\nWallpaper=(None)\r\n";
  // The two rows take opposite branches at both conditions, so each branch of the setup is run
  // once.
  struct Case {
    const char* name;
    const char* login;
    bool group_file;
    const char* wallpaper;
    bool backup;
  };
  const Case cases[] = {
      {"an administrator with a group file", "FRED", true, "admin.bmp", true},
      {"a user without a group file", "WILMA", false, "user.bmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row keeps files such as WIN.bak of the first row from being found in
    // the second.
    ScratchDir dir;
    dir.Write("WIN.INI", kWinIni);
    dir.Write("ADMIN.CMD", "+[Desktop]Wallpaper=admin.bmp\r\n");
    dir.Write("USER.CMD", "+[Desktop]Wallpaper=user.bmp\r\n");
    dir.Write("MAIN.CMD", "+[Notepad]IconNr=3\r\n");
    dir.Write("OWN.CMD", "+[Own]ran=1\r\n");
    // The last setup line builds its file name from %USER%, so this file has to carry the login
    // name. Its /n is needed because OWN.INI does not exist yet.
    dir.Write(std::string(c.login) + ".ICM", "/n " + dir.File("OWN.INI") + " " + dir.File("OWN.CMD") + "\n");
    if (c.group_file) {
      dir.Write("MAIN.GRI", kGroupGri);
      ASSERT_TRUE(CompileGri(RunOptions(), LogAt(0), dir.File("MAIN.GRP"), dir.File("MAIN.GRI")));
    }
    // Fill would insert the fixture's folder, so the token is replaced here with the folder of
    // this row.
    std::string setup = kSetup;
    for (size_t at = setup.find("{D}"); at != std::string::npos; at = setup.find("{D}", at)) {
      setup.replace(at, 3, dir.path());
    }
    dir.Write("SETUP.ICM", setup);

    FakeGroupDirectory groups;
    groups.login = c.login;
    // The group lists its members by number, and the names table links that number to a login. The
    // user of the second row has no entry there, so the condition is false for that row.
    groups.groups = {{"ADMINS", 0x1000, {100}}};
    groups.names[100] = "FRED";
    // The fake directory is declared before this object and therefore outlives it. The former
    // platform is back at the end of the row.
    ScopedPlatform installed(WithGroups(&groups));
    platform_.env.entries() = {{"USER", c.login}, {"TEMP", dir.path()}};
    platform_.console.err.clear();

    RunIcmFile(Verbosity(1), LogAt(1), dir.File("SETUP.ICM"), 0);

    // Silence is part of the result: where there is no group file, the condition must skip its
    // command instead of letting it fail with a message.
    EXPECT_EQ(platform_.console.err, "");
    EXPECT_EQ(dir.Read("WIN.INI"), std::string("[Desktop]\r\nWallpaper=") + c.wallpaper + "\r\n");
    // The backup exists in the administrator's case alone, as /b stands on that branch and must
    // not reach the other edits.
    EXPECT_EQ(dir.Exists("WIN.bak"), c.backup);
    if (c.backup) {
      EXPECT_EQ(dir.Read("WIN.bak"), kWinIni);
    }
    // The batch must not create a group file where there was none.
    EXPECT_EQ(dir.Exists("MAIN.GRP"), c.group_file);
    if (c.group_file) {
      ASSERT_TRUE(DecompileGrp(RunOptions(), LogAt(0), dir.File("MAIN.GRP"), dir.File("CHECK.GRI")));
      EXPECT_NE(dir.Read("CHECK.GRI").find("IconNr=3\r\n"), std::string::npos);
    }
    EXPECT_EQ(dir.Read("OWN.INI"), "[Own]\r\nran=1\r\n");
  }
}

TEST_F(IcmBatchTest, EnvironmentSetByOneLineIsSeenByLaterLines) {
  dir_.Write("SRC.INI", "[Boot]\r\nnext=b\r\n");
  // This command takes the value of next, which is b, and stores it in the variable NEXTCMD.
  dir_.Write("SET.CMD", "S[Boot]next=NEXTCMD\r\n");
  // Variables are replaced when a line's turn comes, not when the file is opened. The second line
  // finds NEXTCMD set, and B matches b without regard to case. The third turns %NEXTCMD%.CMD into
  // b.CMD.
  Run("{D}/SRC.INI {D}/SET.CMD\nIFENV NEXTCMD B {a}\n{D}/OUT.INI {D}/%NEXTCMD%.CMD\n", Verbosity(0));
  EXPECT_EQ(dir_.Read("OUT.INI"), RanKeys("ab"));
  EXPECT_EQ(platform_.env.Get("NEXTCMD"), std::optional<std::string>("b"));
}

TEST_F(IcmBatchTest, FileThatCannotBeOpened) {
  const std::string missing = dir_.File("MISSING.ICM");
  platform_.console.err.clear();
  RunIcmFile(Verbosity(5), LogAt(5), missing, 0);
  // The open message comes before the attempt, and a file that could not be opened gets no
  // ICM-Close.
  EXPECT_EQ(platform_.console.err, "ICM-File  : " + missing + "\nCan't open ICM-File: " + missing + "\n");

  // A calling batch goes on with its next line.
  const std::string err = Run("/c {D}/MISSING.ICM\n{a}\n", Verbosity(5));
  EXPECT_TRUE(HasLinesInOrder(err, {"ICM-File  : " + missing, "Can't open ICM-File: " + missing, "ICM-Close"}));
  // The one close message belongs to the calling batch, which went on to its next line.
  EXPECT_EQ(CountLines(err, "ICM-Close"), 1u);
  EXPECT_EQ(dir_.Read("OUT.INI"), RanKeys("a"));
}

// A batch did what it was asked only when each of its lines did; a failed
// line does not stop the lines after it.
TEST_F(IcmBatchTest, ABatchFailsWhenOneOfItsLinesFailedAndGoesOn) {
  // The result is gathered over the lines and does not stop the batch. An unknown option, a help
  // request and a remark are no failures. The overlong line fails the batch although it is a
  // remark, since it is dropped before its content is looked at.
  struct Row {
    const char* name;
    std::string icm;
    bool done;
  } rows[] = {
      {"every line does its work", "{a}\n{b}\n", true},
      {"warnings only", "-q {a}\n/? {b}\n; remark\n", true},
      {"a line whose INI file is missing", "{D}/NONE.INI {D}/a.CMD\n{a}\n", false},
      {"a line with a wrong number of names", "{D}/OUT.INI\n{a}\n", false},
      {"a nested batch that failed", "/c {D}/MISSING.ICM\n{a}\n", false},
      {"a line too long", "; " + std::string(1030, 'x') + "\n{a}\n", false},
      {"a failed one-line condition's command", "IFENV T 1 {D}/NONE.INI {D}/a.CMD\n{a}\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dir_.Write("OUT.INI", "[Run]\r\n");
    dir_.Write("RUN.ICM", Fill(row.icm));
    EXPECT_EQ(RunIcmFile(Verbosity(0), LogAt(0), dir_.File("RUN.ICM"), 0), row.done);
    // The check looks for the key of {a} and not for the whole file, because the first row adds
    // b=1 too.
    EXPECT_NE(dir_.Read("OUT.INI").find("a=1"), std::string::npos) << "the last line ran";
  }
}

// Reading the ICM file fails after its first line.
class FailingReadFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // The path whose reading breaks off. It is set after construction, and other paths go to the
  // wrapped file system unchanged.
  std::string failing;

  Status OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) override {
    if (path != failing) return target()->OpenLines(path, reader);
    // The real content is read first, so a missing file still gives its usual error and not the
    // simulated one.
    std::string data;
    Status read = target()->ReadAll(path, &data);
    if (!read.ok) return read;
    // The reader outlives this call, so the flag is shared and not a local variable. Going through
    // the pointer also lets a lambda that is not mutable change it.
    auto given = std::make_shared<bool>(false);
    *reader = MakeLineReader([data, given](char* buffer, size_t size, Status* error) -> long {
      if (*given) {
        *error = Status::Error("Input/output error");
        return -1;
      }
      *given = true;
      // The first call returns the text up to and including the first line feed, limited to the
      // size of the buffer. The second call returns -1 with an error, which is a failure and not
      // an end of file.
      const size_t first_line = std::min(data.find('\n') + 1, size);
      std::memcpy(buffer, data.data(), first_line);
      return static_cast<long>(first_line);
    });
    return Status::Ok();
  }
};

TEST_F(IcmBatchTest, ABatchCutShortByAReadErrorFails) {
  // The wrapper takes the current file system as its target before the changed platform is
  // installed. It is declared first and so stays alive until the old platform is back.
  FailingReadFileSystem fs(Sys().fs);
  Platform platform = Sys();
  platform.fs = &fs;
  ScopedPlatform with_fs(platform);
  fs.failing = dir_.File("RUN.ICM");
  dir_.Write("RUN.ICM", Fill("{a}\n{b}\n"));
  // The first line did its work, but the rest is unknown, so the batch must not report success.
  // The key in OUT.INI shows that the line before the error still ran.
  EXPECT_FALSE(RunIcmFile(Verbosity(0), LogAt(0), dir_.File("RUN.ICM"), 0));
  EXPECT_EQ(dir_.Read("OUT.INI"), RanKeys("a"));
}

// The longest line that is read has 1022 bytes without its line end; one of 1023 is skipped whole.
// The remark of 2 + 1020 bytes passes, and the one of 2 + 1021 does not.
TEST_F(IcmBatchTest, OverlongLinesAreSkippedWhole) {
  const std::string longest = "; " + std::string(1020, 'x');  // 1022 bytes: still read
  const std::string too_long = "; " + std::string(1021, 'y');
  // The line of 1023 blanks would be empty once stripped, so its report shows that the raw length
  // counts. The ELSE line is 5 + 1018 bytes, again one too many.
  const std::string icm = longest + "\r\n" + too_long + "\r\n" + std::string(1023, ' ') + "\n{a}\n" + "ELSE " +
                          std::string(1018, 'z') + "\r\n{b}\n";
  const std::string err = Run(icm, Verbosity(9));
  const std::string name = dir_.File("RUN.ICM");
  const std::string skipped = "ICM-Line too long, skipped in: " + name;
  EXPECT_TRUE(HasLinesInOrder(
      err, {"ICM       : " + longest, "Remark     :" + longest, skipped, skipped, "ICM       : " + Fill("{a}")}));
  EXPECT_EQ(CountLines(err, skipped), 3u);
  // Neither text may turn up, so no remainder of a skipped line was read as a line of its own.
  EXPECT_EQ(err.find("yyy"), std::string::npos);
  EXPECT_EQ(err.find("zzz"), std::string::npos);
  // The ELSE was skipped too, so {b} still runs.
  EXPECT_EQ(dir_.Read("OUT.INI"), RanKeys("ab"));
}

// Each copy starts the next with its first line. The seventeenth start is refused, and then the
// copies go on one after the other, so the remark behind the call is traced 16 times.
TEST_F(IcmBatchTest, SelfStartingBatchRunsSixteenTimes) {
  const std::string self = dir_.File("SELF.ICM");
  const std::string err = Run("/c {D}/SELF.ICM\n; after\n", Verbosity(9), "SELF.ICM");
  EXPECT_EQ(CountLines(err, "ICM-File  : " + self), 16u);
  EXPECT_EQ(CountLines(err, "ICM-Files nested too deep: " + self), 1u);
  EXPECT_EQ(CountLines(err, "Remark     :; after"), 16u);
  EXPECT_EQ(CountLines(err, "ICM-Close"), 16u);
  // The refusal comes after the sixteenth file was opened, before any closes.
  std::vector<std::string> order(16, "ICM-File  : " + self);
  order.push_back("ICM-Files nested too deep: " + self);
  // The order is checked as well as the counts: sixteen opens, the refusal, then sixteen closes.
  for (int i = 0; i < 16; ++i) order.push_back("ICM-Close");
  EXPECT_TRUE(HasLinesInOrder(err, order));
}

TEST_F(IcmBatchTest, ProgramEndStopsTheBatchAndFreesItsNesting) {
  // =x in a section named by an uncomment-section command is the INI
  // engine's internal error, which ends the program.
  dir_.Write("BAD.INI", "[S]\r\n=x\r\n");
  dir_.Write("BAD.CMD", "@[S]\r\n");
  dir_.Write("INNER.ICM", Fill("{D}/BAD.INI {D}/BAD.CMD\n{a}\n"));
  // A value that no program end in this test gives, so a run that ends normally fails the check of
  // the status.
  int status = -1;
  // The end of the program arrives as an exception. It passes through the inner and the outer
  // batch, and neither may catch it and go on.
  try {
    Run("/c {D}/INNER.ICM\n{b}\n", Verbosity(0));
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 4);
  // Neither {a} in the inner batch nor {b} in the outer one ran after the error.
  EXPECT_EQ(dir_.Read("OUT.INI"), RanKeys(""));

  // The files left open by the end count no more.
  const std::string err = Run("/c {D}/SELF.ICM\n", Verbosity(5), "SELF.ICM");
  // Two batch files were open when the program end came. If they still counted, the self-starting
  // batch would get to 14 instead of 16.
  EXPECT_EQ(CountLines(err, "ICM-File  : " + dir_.File("SELF.ICM")), 16u);
}

}  // namespace
}  // namespace prask
