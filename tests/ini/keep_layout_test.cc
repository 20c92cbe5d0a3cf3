// Keeping the layout: the edit changes only the lines its commands change,
// shown on the exact bytes of the file, and the commands act and report as
// in the normal form.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_lines.h"
#include "tests/testing/text_lines.h"
#include "src/ini/edit.h"
#include "tests/testing/fakes.h"
#include "tests/testing/ini_edit.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

// Runs INI edits on files built in a scratch directory and compares the results byte for byte,
// with the layout kept unless a test asks for the normal form. One table of cases feeds two tests:
// the first checks the new bytes, the second runs each case in both forms and compares the
// messages and one environment variable. Apart from the test of a created file, the edits go
// through Edit, which rewrites both input files and clears the captured error text. Whatever a
// test wants to compare from one run must therefore be copied before the next, while environment
// entries stay until a test clears them.
class KeepLayoutTest : public ::testing::Test {
 protected:
  // WIN.INI holding `ini`, as the bytes stand, edited with `cmd`; its new
  // bytes.
  std::string Edit(const std::string& ini, const std::string& cmd, bool keep_layout = true,
                   RunOptions options = RunOptions()) {
    dir_.Write("WIN.INI", ini);
    dir_.Write("SETUP.CMD", cmd);
    // The parameter wins over whatever KeepLayout the caller's options hold, so a caller passes
    // options only for the other settings.
    options.KeepLayout = keep_layout;
    // Without this the text of earlier edits in the same test would pile up, and a search or
    // comparison could match a message from the wrong run.
    platform_.console.err.clear();
    // The result code is dropped here; a test notices a failed edit only by the bytes or the
    // messages it leaves.
    RunIniEdit(options, LogAt(options.Verbose), dir_.File("WIN.INI"), dir_.File("SETUP.CMD"));
    // The marker keeps a missing file apart from an empty one, which reads as "".
    return dir_.Exists("WIN.INI") ? dir_.Read("WIN.INI") : "(none)";
  }

  // Members are built in this order and destroyed in reverse, so the platform is there before the
  // scratch directory and outlives it.
  TestPlatform platform_;
  ScratchDir dir_;
};

// One row of the table: the edit of `ini` with the commands in `cmd` must give `expected` when the
// layout is kept. The strings are filled from character literals, so a NUL byte in a row would cut
// its text short.
struct Case {
  const char* name;
  std::string ini;
  const char* cmd;
  std::string expected;
};

// Lines as the owner wrote them: blank lines, trailing blanks, indentation,
// "key = value", comments right before headers, mixed line ends, no final
// line end.
const std::string kOwnLayout =
    "; settings of the shell\r\n"
    "\r\n"
    "[boot]   \r\n"
    "  shell = progman.exe  \r\n"
    "\tpath = C:\\DOS\n"
    "\r\n"
    "\r\n"
    "; the next one\r\n"
    "[386Enh]\r"
    "device = x.386\t\r\n"
    "k=1";

// Every kind of command on lines laid out by hand.
std::vector<Case> Cases() {
  // Both table tests read these rows, so a new row is also checked for equal messages in the two
  // forms. Commands on the same spot come out last one first: +[a]n=1 then +[a]m=2 gives m=2 above
  // n=1. The line end of new lines is a count: two LF against one CR LF gives LF, one of each
  // gives CR LF. In the literals a \x escape takes in every hex digit after it, so text starting
  // with 0-9 or a-f right after \x1A needs a split literal.
  return {
      // Lines no command changes.
      {"commands that change nothing leave every byte", kOwnLayout,
       "@[boot]shell\nS[boot]path=SHELL\n+[boot]shell=progman.exe\n-[none]\n-[boot]nokey\n#[386Enh]device=y.386\n"
       "![386Enh]k=1\n",
       kOwnLayout},
      {"the bytes from a 0x1A on stay", "[a]\r\nk=1\r\n\x1A junk\r\n\x1A", "+[a]k=2\n",
       "[a]\r\nk=2\r\n\x1A junk\r\n\x1A"},
      {"a new section goes before the 0x1A", "[a]\r\nk=1\x1Ax", "+[b]n=1\n", "[a]\r\nk=1\r\n\r\n[b]\r\nn=1\r\n\x1Ax"},
      {"the byte-order mark stays", "\xEF\xBB\xBF[a] \r\nk=1\r\n", "+[a]k=2\n", "\xEF\xBB\xBF[a] \r\nk=2\r\n"},
      // Changed key lines.
      {"a changed value keeps indentation, key, blanks around = and after the value", kOwnLayout,
       "+[BOOT]SHELL=winfile.exe\n+[boot]path=C:\\NEW\n",
       "; settings of the shell\r\n\r\n[boot]   \r\n  shell = winfile.exe  \r\n\tpath = C:\\NEW\n\r\n\r\n"
       "; the next one\r\n[386Enh]\rdevice = x.386\t\r\nk=1"},
      {"a changed last line keeps its missing line end", kOwnLayout, "+[386Enh]k=2\n",
       "; settings of the shell\r\n\r\n[boot]   \r\n  shell = progman.exe  \r\n\tpath = C:\\DOS\n\r\n\r\n"
       "; the next one\r\n[386Enh]\rdevice = x.386\t\r\nk=2"},
      {"blanks after = stay before the new value", "[s]\r\nk = \r\nj=\r\n", "+[s]k=v\n+[s]j=w\n",
       "[s]\r\nk = v\r\nj=w\r\n"},
      {"a line without = gets = and the value after its key", "[s]\r\n  name  \r\n", "+[s]name=v\n",
       "[s]\r\n  name=v  \r\n"},
      {"? keeps the line as it is", "[s]\r\nk = old \r\n", "?+[s]k=new\n", "[s]\r\nk = old \r\n"},
      {"& and * rewrite only the value", "[s]\r\nDEVICE = X.386\r\ndevice  =  y.386\r\n",
       "&[s]device=x.386\n*[s]device=y.386\n", "[s]\r\nDEVICE = x.386\r\ndevice  =  y.386\r\n"},
      {"a deleted line goes with its line end", "[s]\r\na=1\r\nk = 2\nb=3\r\n", "-[s]k\n", "[s]\r\na=1\r\nb=3\r\n"},
      {"deleting the last line without a line end", "[s]\r\na=1\r\nk=2", "-[s]k\n", "[s]\r\na=1\r\n"},
      {"commenting puts ; before the line as it stands", "[s]\r\n  k = v  \n", "#[s]k\n", "[s]\r\n;  k = v  \n"},
      {"uncommenting takes the ; and nothing else", "[s]\r\n;k = v  \r\n;j=1\r\n", "@[s]k\n",
       "[s]\r\nk = v  \r\n;j=1\r\n"},
      // Lists and numbered keys.
      {"a list command changes only the value's text", "[S]\r\n drivers = x,y  \r\npath = C:\\DOS\r\nload=a b\r\n",
       ">[S]drivers=,z\n/[S]PATH=C:\\NEW;\n<[S]load=a\n",
       "[S]\r\n drivers = x,y,z  \r\npath = C:\\NEW;C:\\DOS\r\nload=b\r\n"},
      {"the empty list of the normal form", "[S]\r\ndrivers =\r\nlist=\r\n", ">[S]drivers=,z\n/[S]list=z,\n",
       "[S]\r\ndrivers = ,z\r\nlist=z\r\n"},
      {"a numbered key follows the last member", "[Fonts]\r\nFont1 = Arial\r\n\r\n[x]\r\n", "![Fonts]Font=Helv\n",
       "[Fonts]\r\nFont1 = Arial\r\nFont2=Helv\r\n\r\n[x]\r\n"},
      {"a numbered key that is there stays as written", "[Fonts]\r\n Font3 = helv \r\n", "![Fonts]Font=Helv\n",
       "[Fonts]\r\n Font3 = helv \r\n"},
      // Sections.
      {"a deleted section leaves the blank lines and comments before the next header",
       "[a]\r\nk=1\r\n\r\n[turbo]\r\nx=1\r\n\r\n;\r\n; long one\r\ny=2\r\n\r\n; about b\r\n;\r\n\r\n[b]\r\nj=1\r\n",
       "-[turbo]\n", "[a]\r\nk=1\r\n\r\n; long one\r\n\r\n; about b\r\n;\r\n\r\n[b]\r\nj=1\r\n"},
      {"a comment right above a deleted header stays", "[a]\r\nk=1\r\n; turbo mode\r\n[turbo]\r\nx=1\r\n[b]\r\n",
       "-[turbo]\n", "[a]\r\nk=1\r\n; turbo mode\r\n[b]\r\n"},
      {"a deleted last section leaves the blank lines at the end", "[a]\r\nk=1\r\n\r\n[turbo]\r\nx=1\r\n\r\n",
       "-[turbo]\n", "[a]\r\nk=1\r\n\r\n\r\n"},
      {"a deleted section's additions get their header where it stood",
       "[a]\r\nk=1\r\n\r\n[turbo]\r\nx=1\r\n\r\n[b]\r\n", "-[turbo]\n+[Turbo]font=Helv\n",
       "[a]\r\nk=1\r\n\r\n[Turbo]\r\nfont=Helv\r\n\r\n[b]\r\n"},
      {"a commented uncommented key line in a deleted section", "[s]\r\n;k = 1 \r\nk=2\r\n", "-[s]\n@[s]k\n",
       "k = 1 \r\n"},
      {"commenting a section puts ; before its header as it stands", "[turbo]  \r\nx = 1\r\n\r\n[b]\r\n",
       "#[turbo]\n-[turbo]x\n", ";[turbo]  \r\nx = 1\r\n\r\n[b]\r\n"},
      {"a commented section's additions get a header after an empty line", "[turbo]\r\nx=1\r\n\r\n[b]\r\n",
       "#[turbo]\n+[Turbo]f=1\n", ";[turbo]\r\nx=1\r\n\r\n[Turbo]\r\nf=1\r\n\r\n[b]\r\n"},
      {"uncommenting a section", ";[Turbo]  \r\n;font = Helv\r\n\r\n", "@[Turbo]\n",
       "[Turbo]  \r\nfont = Helv\r\n\r\n"},
      {"an addition revives a commented header", "[a]\r\n;[Turbo] \r\nx=1\r\n", "+[Turbo]f=1\n",
       "[a]\r\n[Turbo] \r\nx=1\r\nf=1\r\n"},
      // Additions.
      {"added keys follow the section's last non-blank line", "[a]\r\nk=1\r\n;note\r\n\r\n \r\n[b]\r\n",
       "+[a]n=1\n+[a]m=2\n", "[a]\r\nk=1\r\n;note\r\nm=2\r\nn=1\r\n\r\n \r\n[b]\r\n"},
      {"blank lines inside a section stay where they stand", "[a]\r\nk=1\r\n\r\nj=2\r\n", "+[a]n=1\n",
       "[a]\r\nk=1\r\n\r\nj=2\r\nn=1\r\n"},
      {"a new section goes at the end after one empty line", "[a]\r\nk=1\r\n", "+[n]x=1\n+[m]y=2\n",
       "[a]\r\nk=1\r\n\r\n[m]\r\ny=2\r\n\r\n[n]\r\nx=1\r\n"},
      {"a file that ends with an empty line gets none more", "[a]\r\nk=1\r\n\t\r\n", "+[n]x=1\n",
       "[a]\r\nk=1\r\n\t\r\n[n]\r\nx=1\r\n"},
      {"an empty file gets no empty line", "", "+[n]x=1\n", "[n]\r\nx=1\r\n"},
      {"nor one with a byte-order mark alone", "\xEF\xBB\xBF", "+[n]x=1\n", "\xEF\xBB\xBF[n]\r\nx=1\r\n"},
      {"a missing final line end is added before a line added after it", "[a]\r\nk=1", "+[a]n=1\n",
       "[a]\r\nk=1\r\nn=1\r\n"},
      {"a blank last line keeps its missing line end below the additions", "[a]\r\nk=1\r\n  ", "+[a]n=1\n",
       "[a]\r\nk=1\r\nn=1\r\n  "},
      // Line ends of new lines.
      {"new lines get the line end used most: LF", "[a]\nk=1\r\nj=2\n", "+[a]n=1\n", "[a]\nk=1\r\nj=2\nn=1\n"},
      {"new lines get the line end used most: CR", "[a]\rk=1\r", "+[a]n=1\n+[b]m=2\n", "[a]\rk=1\rn=1\r\r[b]\rm=2\r"},
      {"CR LF on a tie", "[a]\r\nk=1\n", "+[a]n=1\n", "[a]\r\nk=1\nn=1\r\n"},
      // Replacements.
      {"a replacement changes only the text it replaces", "[s]\r\npath = C:\\DOS  \r\n[DOS] \r\n", "r[]DOS=WIN\n",
       "[s]\r\npath = C:\\WIN  \r\n[WIN] \r\n"},
      {"a line a replacement empties stays", "[s]\r\ngone  \r\nk=1\r\n", "r[s]gone=\n", "[s]\r\n  \r\nk=1\r\n"},
      {"a replaced line is handled as replaced", "[s]\r\nold = 1 \r\n", "r[s]old=new\n+[s]new=2\n",
       "[s]\r\nnew = 2 \r\n"},
  };
}

TEST_F(KeepLayoutTest, EachRuleOnTheExactBytes) {
  for (const Case& c : Cases()) {
    // Names the row in a failure; the check below does not stop the loop, so one run shows all the
    // rows that fail.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Edit(c.ini, c.cmd), c.expected);
  }
}

// The commands that act, their order and their messages do not depend on
// the layout: only whether the new content comes out as the old.
TEST_F(KeepLayoutTest, CommandsActAndReportAsInTheNormalForm) {
  // Reads the error text as it stands at the moment of the call, so it must run after one Edit and
  // before the next. Lines that say the file is unchanged are left out, because the same commands
  // may change the file in one form and not in the other.
  auto messages = [&]() {
    std::string kept;
    for (const std::string& line : SplitTextLines(platform_.console.err)) {
      // Searching backwards from position 0 can match only at the start of the line, so a message
      // that merely holds this text further on is kept.
      if (line.rfind("INI file unchanged: ", 0) != 0) kept += line + "\n";
    }
    return kept;
  };
  for (const Case& c : Cases()) {
    for (int verbosity : {9, 5}) {
      SCOPED_TRACE(std::string(c.name) + " at /v" + std::to_string(verbosity));
      Edit(c.ini, c.cmd, /*keep_layout=*/false, Verbosity(verbosity));
      // A copy, since the second Edit clears the text it comes from.
      const std::string normal = messages();
      const std::string normal_env = platform_.env.Get("SHELL").value_or("(unset)");
      // A value left from the first run would hide a second run that fails to set the variable.
      platform_.env.entries().clear();
      Edit(c.ini, c.cmd, /*keep_layout=*/true, Verbosity(verbosity));
      EXPECT_EQ(messages(), normal);
      EXPECT_EQ(platform_.env.Get("SHELL").value_or("(unset)"), normal_env);
      // The next verbosity or row must start without this run's entries too.
      platform_.env.entries().clear();
    }
  }
}

TEST_F(KeepLayoutTest, AnEditThatChangesNothingLeavesTheFileAlone) {
  // The file has to exist before the edit so that its inode can be noted. Edit writes the same
  // bytes to it again, so the comparison below also relies on that write keeping the inode.
  dir_.Write("WIN.INI", kOwnLayout);
  struct stat before;
  // Stops the test on failure, as `before` would otherwise be compared without ever being filled.
  ASSERT_EQ(::stat(dir_.File("WIN.INI").c_str(), &before), 0);
  EXPECT_EQ(Edit(kOwnLayout, "+[boot]shell=progman.exe\n", /*keep_layout=*/true, Verbosity(5)), kOwnLayout);
  EXPECT_NE(platform_.console.err.find("INI file unchanged: "), std::string::npos) << platform_.console.err;
  struct stat after;
  ASSERT_EQ(::stat(dir_.File("WIN.INI").c_str(), &after), 0);
  // A new file moved into place would bring its own inode number, so an equal number shows the old
  // file still standing there, which equal bytes alone would not.
  EXPECT_EQ(after.st_ino, before.st_ino);
  // The normal form of the same edit is a change.
  EXPECT_NE(Edit(kOwnLayout, "+[boot]shell=progman.exe\n", /*keep_layout=*/false), kOwnLayout);
}

// Calls RunIniEdit directly, because Edit would first create WIN.INI. With no old lines to count,
// the new ones get CR LF. The section of the later command comes first, and an empty line stands
// between the two sections but not at the top.
TEST_F(KeepLayoutTest, ANewFileGetsCrLf) {
  RunOptions options;
  options.CreateIni = true;
  options.KeepLayout = true;
  dir_.Write("SETUP.CMD", "+[n]x=1\n+[m]y=2\n");
  RunIniEdit(options, LogAt(0), dir_.File("NEW.INI"), dir_.File("SETUP.CMD"));
  EXPECT_EQ(dir_.Read("NEW.INI"), "[m]\r\ny=2\r\n\r\n[n]\r\nx=1\r\n");
}

// The normal form of a file written in it comes out the same, read and
// written a stretch of lines at a time; so do files far larger than a read
// block, in both forms.
TEST_F(KeepLayoutTest, LargeFilesComeOutWhole) {
  std::string normal;
  std::string own;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    // Value lengths run from 0 to 699 and start over, so line ends fall at ever different offsets;
    // the x's alone come to 6,930,000 bytes.
    normal += "[s" + n + "]\r\nk=" + n + "\r\nlong=" + std::string(static_cast<size_t>(i % 700), 'x') + "\r\n\r\n";
    // Each section mixes CR LF, LF and a lone CR, and every seventh adds two empty lines. The lone
    // CR is followed by the next section's [ and never by an LF, so it cannot be read as half of a
    // CR LF; the last one is the final byte of the file.
    own += "[s" + n + "]  \r\n  k = " + n + "\n" + (i % 7 == 0 ? "\r\n\r\n" : "") + "j=1\r";
  }
  normal.resize(normal.size() - 2);  // no empty line after the last section
  // The command names a section the file does not have, so there is a command to run but no line
  // for it to change.
  EXPECT_EQ(Edit(normal, "-[none]\n", /*keep_layout=*/false), normal);
  EXPECT_EQ(Edit(own, "-[none]\n"), own);
  std::string expected = own;
  // The searched text is 12 bytes long, its LF included, and the new line puts the LF back, since
  // a changed value keeps its line end. The number occurs in the last section only, so everything
  // before it must come through untouched, and the file ends up two bytes shorter.
  expected.replace(own.rfind("  k = 19999\n"), 12, "  k = new\n");
  EXPECT_EQ(Edit(own, "+[s19999]k=new\n"), expected);
}

}  // namespace
}  // namespace prask
