// The INI edit run and the line pass: the kinds of line, the section state,
// and the rewrite of the INI file with its backup on real files.
#include "src/ini/edit.h"
#include "src/ini/pass.h"
#include "src/ini/search.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/forwarding_fs.h"
#include "platform/text_lines.h"
#include "tests/testing/text_lines.h"
#include "src/ini/cmd_parser.h"
#include "src/ini/command_store.h"
#include "src/base/exit.h"
#include "tests/testing/fakes.h"
#include "tests/testing/ini_edit.h"
#include "tests/testing/processes.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

// The part of `messages` from the first line that starts with `label` on.
std::string From(const std::string& messages, const std::string& label) {
  // A label on the very first line has no newline before it, so the search below would miss it;
  // this check covers that case.
  if (messages.compare(0, label.size(), label) == 0) return messages;
  // The newline in front ties the match to the start of a line: with "a x\nx", label "x" finds the
  // second line, not the x inside the first. Adding 1 then drops that newline. An absent label
  // gives "", so a comparison with expected text fails instead of throwing.
  size_t pos = messages.find("\n" + label);
  return pos == std::string::npos ? "" : messages.substr(pos + 1);
}

// The cases turn on which dot counts. In "dir.d/WIN" the dot belongs to the folder, so the
// extension is added; in "a.b.c" the last dot is the one replaced. "WIN.BAK" becomes "WIN.bak", a
// different name where the file system tells case apart.
TEST(BackupNameTest, ReplacesOrAddsTheExtension) {
  struct Case {
    const char* name;
    const char* backup;
  } cases[] = {
      {"C:\\WIN\\SYSTEM.INI", "C:\\WIN\\SYSTEM.bak"},
      {"PROGMAN", "PROGMAN.bak"},
      {"/etc/samba/smb.conf", "/etc/samba/smb.bak"},
      {"dir.d/win.ini", "dir.d/win.bak"},
      {"dir.d/WIN", "dir.d/WIN.bak"},
      {"a.b.c", "a.b.bak"},
      {"D:x.ini", "D:x.bak"},
      {"WIN.BAK", "WIN.bak"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BackupName(c.name), c.backup);
  }
}

// gtest builds a new fixture object for each test, so console text and environment settings do not
// carry over between tests. Within one test they do add up, which is why the loops clear the
// console.
class PassTest : public ::testing::Test {
 protected:
  TestPlatform platform_;
};

// Rows run one after the other through PassIni, and the text written is compared whole, so a stray
// empty line or blank fails the row.
TEST_F(PassTest, LinesComeOutByTheirKind) {
  // 5002 characters in one line, long enough to show up a reader that cuts lines at a smaller
  // buffer size.
  const std::string long_line = "k=" + std::string(5000, 'v');
  struct Case {
    const char* name;
    std::string ini;
    const char* cmd;
    // The empty line before a header depends on whether a header was written before, not on
    // whether text was. In the row with "-[Turbo]" the long comment comes out first, yet [next]
    // gets no empty line, because [turbo] was dropped. A commented header such as ;[turbo] after
    // [a] does get one.
    std::string expected;  // LF here; written with CR LF
  } cases[] = {
      {"blank lines dropped, one empty line before every header but the first, lines right-trimmed",
       "\n[boot]   \nshell=progman.exe  \n\n\n[386Enh]\n\tdevice=x.386\t\n\n;c \n", "",
       "[boot]\nshell=progman.exe\n\n[386Enh]\n\tdevice=x.386\n;c\n"},
      {"key lines before the first header are never matched", "a=1\n[s]\nb=2\n", "-[]a\n-[s]b", "a=1\n[s]\n"},
      {"a deleted section takes its key lines and short comments, not long comments",
       "[turbo]\nx=1\n;\n;a\n;long comment\n\n[next]\ny=2\n", "-[Turbo]", ";long comment\n[next]\ny=2\n"},
      {"a commented section gets ; before its header only; no key command applies inside",
       "[a]\nk=1\n[turbo]\nx=1\n;c\n", "#[Turbo]\n-[turbo]x", "[a]\nk=1\n\n;[turbo]\nx=1\n;c\n"},
      {"uncommenting a section revives its commented header and key lines", ";[Turbo]\n;font=Helv\n", "@[Turbo]",
       "[Turbo]\nfont=Helv\n"},
      {"an addition revives a commented header", "[a]\nk=1\n;[Turbo]\nx=1\n", "+[Turbo]font=Helv",
       "[a]\nk=1\n\n[Turbo]\nx=1\nfont=Helv\n"},
      {"a commented header nothing wants stays commented, and its lines belong to it", "[a]\nk=1\n;[Turbo]\nx=1\n",
       "-[Turbo]x\n-[a]x", "[a]\nk=1\n\n;[Turbo]\n"},
      {"a header with trailing blanks matches, one with more text does not", "[Fonts]  \nk=1\n[Fonts];x\nk=1\n",
       "-[FONTS]k", "[Fonts]\n\n[Fonts];x\nk=1\n"},
      {"of a comment and a delete of one section the later command wins (delete)", "[s]\nk=1\n", "#[s]\n-[s]", ""},
      {"of a comment and a delete of one section the later command wins (comment)", "[s]\nk=1\n", "-[s]\n#[s]",
       ";[s]\nk=1\n"},
      {"section commands act on every occurrence", "[s]\nk=1\n[t]\nj=1\n[s]\nk=2\n", "#[s]",
       ";[s]\nk=1\n\n[t]\nj=1\n\n;[s]\nk=2\n"},
      {"a commented key line is uncommented inside a deleted section", "[s]\n;k=1\nk=2\n", "-[s]\n@[s]k", "k=1\n"},
      {"a commented key keeps the blanks after its ;", "[s]\n; k=1\n;k=2\n;K = 3\n", "@[s]k",
       "[s]\n; k=1\nk=2\nK = 3\n"},
      {"uncommenting by value compares upper-cased", "[s]\n;k=a\n;k=b\n", "@[s]k=B", "[s]\n;k=a\nk=b\n"},
      {"uncommenting a section uncomments every commented key line of it", "[s]\n;k=a\n;jj\n;\n", "@[s]",
       "[s]\nk=a\njj\n;\n"},
      {"; with one character is a short comment, also ;[", "[s]\n;[\n;x\n", "-[s]\n@[s]", ""},
      {"a line starting with a blank is a key line even with [ after the blank", "[s]\n [x]\nb=2\n", "-[s][x]\n+[s]a=1",
       "[s]\nb=2\na=1\n"},
      {"the byte-order mark is written back first", "\xEF\xBB\xBF[s]\nk=1\n", "+[s]k=2", "\xEF\xBB\xBF[s]\nk=2\n"},
      {"a byte-order mark alone stays in front of the additions", "\xEF\xBB\xBF", "+[a]x=1", "\xEF\xBB\xBF[a]\nx=1\n"},
      {"CR LF, bare CR and LF end lines; 0x1A ends the data", "[s]\r\nk=1\rj=2\n\x1A[t]\nz=1\n", "", "[s]\nk=1\nj=2\n"},
      {"a last line without a line end is handled", "[s]\nk=1", "+[s]k=2", "[s]\nk=2\n"},
      {"lines of any length are kept whole", "[s]\n" + long_line + "\n", "-[s]x", "[s]\n" + long_line + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The input rows mostly end their lines with LF, yet CR LF is expected throughout: the pass
    // writes its own line ends instead of copying those it read.
    EXPECT_EQ(PassIni(c.ini, c.cmd), Crlf(c.expected));
  }
}

// A null old content stands for a file that is not read. Deletes, comments and uncomments then
// have nothing to work on and give no output, and [a] comes out before [miracle] although its
// command stands second.
TEST_F(PassTest, WithoutOldContentOnlyTheAdditionsAreWritten) {
  EXPECT_EQ(PassIni(nullptr, "+[miracle]font=Helv\n+[a]x=1\n-[a]y\n#[b]"), Crlf("[a]\nx=1\n\n[miracle]\nfont=Helv\n"));
  EXPECT_EQ(PassIni(nullptr, "-[a]y\n@[b]"), "");
}

// Section names are traced upper-cased, [TURBO], while the Commentline trace shows the header as
// it stands in the text, [turbo].
TEST_F(PassTest, SectionDecisionsAreTracedAtLevelNine) {
  struct Case {
    const char* name;
    const char* ini;
    const char* cmd;
    // Other trace lines may stand between these, so a new trace elsewhere in the pass does not
    // break the row.
    std::vector<std::string> traces;  // these lines, in this order
  } cases[] = {
      {"deleted section", "[turbo]\nx=1\n", "-[Turbo]", {"Deletesection : [TURBO]"}},
      {"commented section",
       "[turbo]\nx=1\n",
       "#[Turbo]",
       {"Commentsection: [TURBO]", "End of Firstsection : [TURBO]", "Commentline: [turbo]"}},
      {"first header", "[a]\n[b]\n", "", {"End of Firstsection : [A]", "FlushSection : [A]", "FlushSection : [B]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_.console.err.clear();
    PassIni(std::string(c.ini), c.cmd, Verbosity(9));
    std::vector<std::string> lines = SplitTextLines(platform_.console.err);
    auto at = lines.begin();
    for (const std::string& trace : c.traces) {
      // The search starts at the previous match rather than at the beginning, so a trace that
      // comes too early is not found. After a miss `at` is the end of the list, and the remaining
      // traces of the row are reported as missing too.
      at = std::find(at, lines.end(), trace);
      EXPECT_NE(at, lines.end()) << trace << " in order in:\n" << platform_.console.err;
    }
    // The same edit one level lower must print nothing at all, which pins these traces to level 9
    // exactly.
    platform_.console.err.clear();
    PassIni(std::string(c.ini), c.cmd, Verbosity(8));
    EXPECT_EQ(platform_.console.err, "");
  }
}

// The addition x=1 can be placed once [s] has ended, by another header or by the end of the data.
// A failed read must not be taken for such an end, or a cut-off file would be completed as if it
// were whole.
TEST_F(PassTest, AReadFailureIsReturnedAndStopsThePass) {
  int calls = 0;
  // The first call hands out 8 bytes, two complete lines; the second one fails. The failure thus
  // comes in the middle of section [s], after the pass has already handled good data.
  auto reader = MakeLineReader([&calls](char* buffer, size_t size, Status* error) -> long {
    if (++calls == 1) {
      std::string first = "[s]\nk=1\n";
      // The reader may offer a buffer smaller than the 8 bytes, so the copy is held to its size.
      size_t n = std::min(size, first.size());
      std::copy_n(first.data(), n, buffer);
      return static_cast<long>(n);
    }
    *error = Status::Error("Input/output error");
    // The negative count is what marks the failure here, with the reason in `error`; a count of 0
    // would be the usual sign for the end of the data.
    return -1;
  });
  CommandSet commands;
  ParseCmdLine(LogAt(0), "+[s]x=1", &commands);
  // The commands are moved into the search, so from here on `commands` must not be used; the check
  // on Acted goes through search->commands().
  std::unique_ptr<CommandSearch> search = MakeCommandSearch(SearchFor(0), std::move(commands));
  StringOutput out;
  Status status = IniPass(LogAt(0), *search, reader.get(), out);
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.error, "Input/output error");
  EXPECT_FALSE(search->commands().CommandList.front().Acted) << "the additions are not written after a failed read";
}

// The INI edit on real files: WIN.INI edited with SETUP.CMD in a scratch folder.
class RewriteTest : public ::testing::Test {
 protected:
  std::string Ini() const { return dir_.File("WIN.INI"); }
  std::string Bak() const { return dir_.File("WIN.bak"); }

  // Writes the command file anew and clears the console first, so that Messages() holds the text
  // of this one run. Tests that call RunIniEdit directly have to do both themselves.
  IniEditResult Run(const std::string& cmd_text, RunOptions options = RunOptions()) {
    dir_.Write("SETUP.CMD", cmd_text);
    platform_.console.err.clear();
    return RunIniEdit(options, LogAt(options.Verbose), Ini(), dir_.File("SETUP.CMD"));
  }

  // The names in the scratch folder, sorted: no temporary file may be left.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(Sys().fs->ListDirectory(dir_.path(), &names).ok);
    // Directory order is not fixed. Sorting by byte value puts capitals before small letters,
    // which is why the expected lists have WIN.INI before WIN.bak.
    std::sort(names.begin(), names.end());
    return names;
  }

  // This is a reference to the live console text, not a copy: another run or a clear() changes
  // what it shows.
  const std::string& Messages() const { return platform_.console.err; }

  TestPlatform platform_;
  ScratchDir dir_;
  // The old content, new content and command belong together. The & command adds a second device
  // line and keeps device=a.386, whereas + would have replaced the value. Changing one of the
  // three means changing the others.
  const std::string old_ini_ = "[boot]\r\nshell=progman.exe\r\n\r\n[386Enh]\r\ndevice=a.386\r\n";
  const std::string new_ini_ = "[boot]\r\nshell=progman.exe\r\n\r\n[386Enh]\r\ndevice=a.386\r\ndevice=x.386\r\n";
  const std::string cmd_ = "&[386Enh]device=x.386\n";
};

TEST_F(RewriteTest, TheTypicalRunKeepsTheBackupWithB) {
  dir_.Write("WIN.INI", old_ini_);
  RunOptions options = Verbosity(5);
  options.Backup = true;
  EXPECT_EQ(Run(cmd_, options), IniEditResult::kEdited);
  EXPECT_EQ(dir_.Read("WIN.INI"), new_ini_);
  EXPECT_EQ(dir_.Read("WIN.bak"), old_ini_);
  EXPECT_EQ(Files(), (std::vector<std::string>{"SETUP.CMD", "WIN.INI", "WIN.bak"}));
  std::string cmd_name = dir_.File("SETUP.CMD");
  // The complete output at level 5 is compared, so the order is fixed as well: scan both files,
  // make the backup, read from the backup, write under the INI name.
  EXPECT_EQ(Messages(), "INI-Scan  : " + Ini() + "\nCMD-Scan  : " + cmd_name + "\nCMD-File  : &[386Enh]device=x.386\n" +
                            "CMD-File  : " + cmd_name + "\nRename to :" + Bak() + "\nInFile :" + Bak() +
                            "\nOutFile:" + Ini() + "\n");
}

// Without /b a backup still exists while the edit runs and is deleted at the end. If the backup
// name is already taken, the edit does without one and reads the INI file itself.
TEST_F(RewriteTest, WithoutBNoBackupIsLeftAndAnOlderFileOfItsNameStays) {
  dir_.Write("WIN.INI", old_ini_);
  EXPECT_EQ(Run(cmd_, Verbosity(9)), IniEditResult::kEdited);
  EXPECT_EQ(dir_.Read("WIN.INI"), new_ini_);
  EXPECT_EQ(Files(), (std::vector<std::string>{"SETUP.CMD", "WIN.INI"}));
  std::vector<std::string> lines = SplitTextLines(From(Messages(), "Backupname is: "));
  // A stop here keeps begin() + 4 and back() within the list when the output is shorter than
  // expected.
  ASSERT_GE(lines.size(), 6u) << Messages();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"Backupname is: " + Bak(), "Rename to :" + Bak(), "InFile :" + Bak(),
                                      "OutFile:" + Ini()}));
  EXPECT_EQ(lines.back(), "Deleting new backupfile: " + Bak());
  // The dumps come before the rewrite.
  EXPECT_LT(Messages().find("-----END OF DUMP OF REPLACES-----"), Messages().find("Backupname is: "));

  // Whatever stands under the backup name already is not the edit's own.
  dir_.Write("WIN.INI", old_ini_);
  dir_.Write("WIN.bak", "an older backup");
  platform_.console.err.clear();
  EXPECT_EQ(Run(cmd_, Verbosity(9)), IniEditResult::kEdited);
  EXPECT_EQ(dir_.Read("WIN.INI"), new_ini_);
  EXPECT_EQ(dir_.Read("WIN.bak"), "an older backup");
  lines = SplitTextLines(From(Messages(), "Backupname is: "));
  ASSERT_GE(lines.size(), 4u) << Messages();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"Backupname is: " + Bak(), "Backupname in use, no backup made: " + Bak(),
                                      "InFile :" + Ini(), "OutFile:" + Ini()}));
  // The message that deletes a new backup must be absent, since this run made none and the file
  // there belongs to someone else.
  EXPECT_EQ(Messages().find("backupfile"), std::string::npos) << Messages();
}

TEST_F(RewriteTest, WithBAnOldBackupIsReplacedByTheOriginalBytes) {
  // The escape \x1A ends at the t, which is no hex digit; a following letter from a to f would be
  // read as part of it. The pass turns this text into [a], "k = 1" and ;x: blanks are trimmed,
  // empty lines dropped and everything from 0x1A on left out.
  std::string odd_bytes = "[a]  \nk = 1\r\r\n\n;x\x1Atrailing junk";
  dir_.Write("WIN.INI", odd_bytes);
  dir_.Write("WIN.bak", "an older backup");
  RunOptions options;
  options.Backup = true;
  EXPECT_EQ(Run("+[a]j=2", options), IniEditResult::kEdited);
  // The backup has to match byte for byte, including the junk after 0x1A that the pass ignores, so
  // it must come from the file and not from the lines read.
  EXPECT_EQ(dir_.Read("WIN.bak"), odd_bytes);
  EXPECT_EQ(dir_.Read("WIN.INI"), Crlf("[a]\nk = 1\n;x\nj=2\n"));
}

// The rewrite puts a new file in the place of the old one, so the permission bits have to be
// carried over on purpose. Modes such as 0604 are unlikely to come out of a default by chance.
TEST_F(RewriteTest, PermissionBitsAreKept) {
  for (mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
    // The trace prints the mode in decimal: 0640 shows as 416.
    SCOPED_TRACE(mode);
    dir_.Write("WIN.INI", old_ini_);
    ASSERT_EQ(::chmod(Ini().c_str(), mode), 0);
    EXPECT_EQ(Run(cmd_), IniEditResult::kEdited);
    struct stat st;
    ASSERT_EQ(::stat(Ini().c_str(), &st), 0);
    // The mask 07777 takes off the file type bits, which st_mode holds as well and which would
    // make the comparison fail.
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(dir_.Read("WIN.INI"), new_ini_);
  }
}

TEST_F(RewriteTest, ASymbolicLinkIsFollowedAndStays) {
  ASSERT_EQ(::mkdir(dir_.File("real").c_str(), 0755), 0);
  dir_.Write("real/target.ini", old_ini_);
  // A relative link target is resolved from the folder of the link, so this points to
  // real/target.ini inside the scratch folder whatever the current directory is.
  ASSERT_EQ(::symlink("real/target.ini", Ini().c_str()), 0);
  RunOptions options;
  options.Backup = true;
  EXPECT_EQ(Run(cmd_, options), IniEditResult::kEdited);
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report the target, hiding the case
  // where the link was replaced by a plain file.
  ASSERT_EQ(::lstat(Ini().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir_.Read("real/target.ini"), new_ini_);
  // The backup stands beside the link under the link's name, as a regular file holding the old
  // content, not beside the target.
  ASSERT_EQ(::lstat(Bak().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dir_.Read("WIN.bak"), old_ini_);
  std::vector<std::string> in_real;
  ASSERT_TRUE(Sys().fs->ListDirectory(dir_.File("real"), &in_real).ok);
  // Neither a backup nor a temporary file may stay behind in the folder of the link's target.
  EXPECT_EQ(in_real, std::vector<std::string>{"target.ini"});
}

// Here the backup name holds the one and only content. Removing it as an old backup, as /b does
// otherwise, would leave the link pointing at nothing.
TEST_F(RewriteTest, AnIniFileThatLinksToItsBackupNameKeepsItsContent) {
  for (int backup : {0, 1}) {
    SCOPED_TRACE(backup);
    ::unlink(Ini().c_str());
    // The round before has left the edited content here, so the old content is written again.
    dir_.Write("WIN.bak", old_ini_);
    ASSERT_EQ(::symlink("WIN.bak", Ini().c_str()), 0);
    RunOptions options = Verbosity(5);
    options.Backup = backup;
    EXPECT_EQ(Run(cmd_, options), IniEditResult::kEdited);
    struct stat st;
    ASSERT_EQ(::lstat(Ini().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir_.Read("WIN.bak"), new_ini_);
    EXPECT_EQ(Files(), (std::vector<std::string>{"SETUP.CMD", "WIN.INI", "WIN.bak"}));
    // At level 5 making a backup prints this label, so its absence shows that none was tried, with
    // or without /b.
    EXPECT_EQ(Messages().find("Rename to :"), std::string::npos) << Messages();
    platform_.console.err.clear();
  }
}

// A run stopped between making the backup link and replacing the file
// leaves the backup as a second name of the file: the next run goes on as
// usual.
TEST_F(RewriteTest, ABackupLeftAsASecondNameIsMadeAgain) {
  for (int backup : {0, 1}) {
    SCOPED_TRACE(backup);
    dir_.Write("WIN.INI", old_ini_);
    ::unlink(Bak().c_str());
    // Both names now stand for one inode. Writing into the file in place would change the backup
    // too; the old content survives under WIN.bak because the rewrite gives WIN.INI a new file.
    ASSERT_EQ(::link(Ini().c_str(), Bak().c_str()), 0);
    RunOptions options;
    options.Backup = backup;
    EXPECT_EQ(Run(cmd_, options), IniEditResult::kEdited);
    EXPECT_EQ(dir_.Read("WIN.INI"), new_ini_);
    // With /b the backup is made again; without, the second name is not
    // the edit's to remove and keeps the old content.
    EXPECT_EQ(dir_.Read("WIN.bak"), old_ini_);
    EXPECT_EQ(Files(), (std::vector<std::string>{"SETUP.CMD", "WIN.INI", "WIN.bak"}));
  }
}

TEST_F(RewriteTest, AMissingIniFileWithoutNTouchesNothing) {
  dir_.Write("WIN.bak", "an older backup");
  EXPECT_EQ(Run(cmd_, Verbosity(9)), IniEditResult::kFailed);
  EXPECT_FALSE(dir_.Exists("WIN.INI"));
  EXPECT_EQ(dir_.Read("WIN.bak"), "an older backup");
  // The missing file shows up in the backup step, the first one that needs it, and so the failure
  // is reported under the backup name after the INI name.
  EXPECT_EQ(From(Messages(), "Backupname is: "), "Backupname is: " + Bak() + "\nINI file not found: " + Ini() +
                                                     "\nRename file failed: " + Bak() +
                                                     "\nProblem: No such file or directory\n");
}

// With CreateIni a missing file is no failure, and there is no old content to save. An older file
// under the backup name therefore stays as it is, even with /b.
TEST_F(RewriteTest, AMissingIniFileWithNIsMadeFromTheAdditions) {
  for (int backup : {0, 1}) {
    SCOPED_TRACE(backup);
    ::unlink(Ini().c_str());
    dir_.Write("WIN.bak", "an older backup");
    RunOptions options = Verbosity(9);
    options.CreateIni = true;
    options.Backup = backup;
    EXPECT_EQ(Run("+[miracle]font=Helv\n-[x]y", options), IniEditResult::kEdited);
    EXPECT_EQ(dir_.Read("WIN.INI"), Crlf("[miracle]\nfont=Helv\n"));
    EXPECT_EQ(dir_.Read("WIN.bak"), "an older backup");
    // These words belong to the backup and failure messages; at level 9 they would show if a
    // backup had been made, deleted or kept.
    for (const char* label : {"Rename", "Deleting", "Problem", "failed", "kept"}) {
      EXPECT_EQ(Messages().find(label), std::string::npos) << label << " in\n" << Messages();
    }
    ::unlink(Ini().c_str());
    // Commands without an addition still count as commands: the result is kEdited with empty
    // content, not kNoCommands.
    EXPECT_EQ(Run("-[x]y", options), IniEditResult::kEdited);
    EXPECT_EQ(dir_.Read("WIN.INI"), "");
  }
}

// Without /b a backup is normally deleted after the edit. With CreateIni the old lines are not
// carried over, so deleting it would lose them; it is kept, and the message says so. With /b
// keeping it is what was asked for and nothing is printed.
TEST_F(RewriteTest, WithNThePresentContentIsNotReadButKeptInTheBackup) {
  struct Case {
    int backup;
    const char* message;
  } cases[] = {{0, "Backupfile kept: "}, {1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.backup);
    dir_.Write("WIN.INI", old_ini_);
    RunOptions options = Verbosity(3);
    options.CreateIni = true;
    options.Backup = c.backup;
    EXPECT_EQ(Run("+[boot]shell=x.exe", options), IniEditResult::kEdited);
    // The [386Enh] section of the old file is gone, which shows that the old content was not
    // merged in.
    EXPECT_EQ(dir_.Read("WIN.INI"), Crlf("[boot]\nshell=x.exe\n"));
    EXPECT_EQ(dir_.Read("WIN.bak"), old_ini_);
    EXPECT_EQ(Messages(), c.message == nullptr ? "" : c.message + Bak() + "\n");
    ::unlink(Bak().c_str());
  }
}

// /n rebuilds the file from the additions: the backup name is where the old
// content lives on, and a second /n must not put the rebuilt file there.
TEST_F(RewriteTest, NTwiceNeverDestroysTheOnlyCopy) {
  dir_.Write("WIN.INI", old_ini_);
  RunOptions options = Verbosity(1);
  options.CreateIni = true;
  EXPECT_EQ(Run("+[boot]shell=x.exe", options), IniEditResult::kEdited);
  const std::string rebuilt = Crlf("[boot]\nshell=x.exe\n");
  EXPECT_EQ(dir_.Read("WIN.INI"), rebuilt);
  EXPECT_EQ(dir_.Read("WIN.bak"), old_ini_);

  // Inode numbers are noted because equal content alone would not show that a file had been
  // replaced by a copy of itself.
  struct stat ini_before, bak_before;
  ASSERT_EQ(::stat(Ini().c_str(), &ini_before), 0);
  ASSERT_EQ(::stat(Bak().c_str(), &bak_before), 0);
  // The backup name holds the original content from the first run. Making a new backup would
  // overwrite it with the rebuilt file, so the run stops before it changes either file.
  EXPECT_EQ(Run("+[boot]shell=y.exe", options), IniEditResult::kFailed);
  EXPECT_EQ(Messages(), "Backupname in use, not edited: " + Bak() + "\n");
  EXPECT_EQ(dir_.Read("WIN.INI"), rebuilt);
  EXPECT_EQ(dir_.Read("WIN.bak"), old_ini_);
  struct stat ini_after, bak_after;
  ASSERT_EQ(::stat(Ini().c_str(), &ini_after), 0);
  ASSERT_EQ(::stat(Bak().c_str(), &bak_after), 0);
  EXPECT_EQ(ini_after.st_ino, ini_before.st_ino);
  EXPECT_EQ(bak_after.st_ino, bak_before.st_ino);
  EXPECT_EQ(Files(), (std::vector<std::string>{"SETUP.CMD", "WIN.INI", "WIN.bak"}));

  // /b asks for the backup to be replaced, as always.
  options.Backup = true;
  EXPECT_EQ(Run("+[boot]shell=y.exe", options), IniEditResult::kEdited);
  EXPECT_EQ(dir_.Read("WIN.INI"), Crlf("[boot]\nshell=y.exe\n"));
  // With /b the original content is given up: the backup now holds the result of the first run.
  EXPECT_EQ(dir_.Read("WIN.bak"), rebuilt);

  // A file that is its own backup name can keep no old content.
  for (int backup : {0, 1}) {
    SCOPED_TRACE(backup);
    options.Backup = backup;
    dir_.Write("WIN.bak", old_ini_);
    platform_.console.err.clear();
    // BackupName("WIN.bak") is "WIN.bak" again, so file and backup would be one. Even /b does not
    // help here, as there is no second name to keep the old content under.
    EXPECT_EQ(RunIniEdit(options, LogAt(options.Verbose), Bak(), dir_.File("SETUP.CMD")), IniEditResult::kFailed);
    EXPECT_EQ(Messages(), "Backupname in use, not edited: " + Bak() + "\n");
    EXPECT_EQ(dir_.Read("WIN.bak"), old_ini_);
  }
}

// Without CreateIni the old content is read and carried over, so a file that is its own backup
// name can still be edited; the backup is left out and /b makes no difference.
TEST_F(RewriteTest, AFileNamedLikeItsBackupIsEditedWithoutBackup) {
  dir_.Write("WIN.bak", old_ini_);
  dir_.Write("SETUP.CMD", cmd_);
  for (int backup : {0, 1}) {
    SCOPED_TRACE(backup);
    dir_.Write("WIN.bak", old_ini_);
    RunOptions options;
    options.Backup = backup;
    EXPECT_EQ(RunIniEdit(options, LogAt(options.Verbose), Bak(), dir_.File("SETUP.CMD")), IniEditResult::kEdited);
    EXPECT_EQ(dir_.Read("WIN.bak"), new_ini_);
    EXPECT_EQ(Files(), (std::vector<std::string>{"SETUP.CMD", "WIN.bak"}));
  }
}

TEST_F(RewriteTest, NoCommandsTouchNothing) {
  struct Case {
    const char* name;
    // False leaves the command file missing, which is a failure, as opposed to a file that is
    // present but holds no usable command.
    bool write_cmd;
    const char* cmd;
    IniEditResult result;
  } cases[] = {
      {"only comments", true, "; nothing\n\n", IniEditResult::kNoCommands},
      {"only dropped commands", true, "+[a]\nx[a]b=c\n", IniEditResult::kNoCommands},
      {"CMD file missing", false, "", IniEditResult::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pass would trim the blanks, drop the empty line and end the last line. Unchanged bytes
    // thus show that the file was not rewritten, not just that no command applied.
    std::string odd_bytes = "[a]  \n\nk=1";
    dir_.Write("WIN.INI", odd_bytes);
    dir_.Write("WIN.bak", "an older backup");
    ::unlink(dir_.File("SETUP.CMD").c_str());
    if (c.write_cmd) dir_.Write("SETUP.CMD", c.cmd);
    platform_.console.err.clear();
    EXPECT_EQ(RunIniEdit(Verbosity(3), LogAt(3), Ini(), dir_.File("SETUP.CMD")), c.result);
    EXPECT_EQ(dir_.Read("WIN.INI"), odd_bytes);
    EXPECT_EQ(dir_.Read("WIN.bak"), "an older backup");
    std::string tail = "CMD-Scan  : No commands found to excecute\n";
    // Without this stop a shorter output would make the subtraction below wrap around to a huge
    // position, and substr would throw.
    ASSERT_GE(Messages().size(), tail.size());
    EXPECT_EQ(Messages().substr(Messages().size() - tail.size()), tail);
  }
}

// The edit ends by an exception in the middle of the rewrite, not by a result. Unwinding must
// still remove the temporary file and, without /b, the backup.
TEST_F(RewriteTest, AnInternalErrorLeavesTheIniFileAsItWas) {
  std::string old_ini = "[s]\r\nk=1\r\n=x\r\nj=2\r\n";
  dir_.Write("SETUP.CMD", "@[s]\n+[s]k=2\n");
  for (bool backup : {false, true}) {
    // The backup made for the time of the edit goes with the unfinished
    // content; the one /b asks for stays.
    SCOPED_TRACE(backup ? "with /b" : "without /b");
    dir_.Write("WIN.INI", old_ini);
    ::unlink(Bak().c_str());
    RunOptions options;
    options.Backup = backup;
    // A value that the run does not end with, so the check for 4 also fails when nothing is
    // thrown.
    int status = -1;
    try {
      RunIniEdit(options, LogAt(0), Ini(), dir_.File("SETUP.CMD"));
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 4);
    EXPECT_EQ(Messages(), "Internal error:4\n");
    platform_.console.err.clear();
    EXPECT_EQ(dir_.Read("WIN.INI"), old_ini);
    if (backup) {
      EXPECT_EQ(dir_.Read("WIN.bak"), old_ini);
      EXPECT_EQ(Files(), (std::vector<std::string>{"SETUP.CMD", "WIN.INI", "WIN.bak"}));
    } else {
      EXPECT_EQ(Files(), (std::vector<std::string>{"SETUP.CMD", "WIN.INI"}));
    }
  }
}

TEST_F(RewriteTest, AnOldBackupThatCannotBeDeletedEndsTheRun) {
  dir_.Write("WIN.INI", old_ini_);
  // A folder under the backup name cannot be removed as a file. Since /b asks for a backup there,
  // the run stops before touching the INI file rather than edit without one.
  ASSERT_EQ(::mkdir(Bak().c_str(), 0755), 0);
  RunOptions options = Verbosity(5);
  options.Backup = true;
  EXPECT_EQ(Run(cmd_, options), IniEditResult::kFailed);
  EXPECT_EQ(dir_.Read("WIN.INI"), old_ini_);
  EXPECT_EQ(From(Messages(), "Deleting Backupfile: "),
            "Deleting Backupfile: " + Bak() + "\nRemovefile failed: " + Bak() + "\nProblem: Is a directory\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"SETUP.CMD", "WIN.INI", "WIN.bak"}));
}

// The real file system with faults on cue.
class FaultyFileSystem : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // Each switch makes one operation fail before it reaches the real file system, so nothing is
  // half done on disk. What is not armed goes on to target().
  bool fail_link = false;
  bool fail_copy = false;
  bool fail_begin = false;
  std::string fail_open;  // this file cannot be opened for reading
  std::string fail_read;  // reading this file fails after its first half

  Status OpenBytes(const std::string& path, std::unique_ptr<ByteReader>* reader) override {
    // Paths are compared as text, so the name set must be spelled just as the edit passes it.
    if (path == fail_open) return Status::Error("Permission denied");
    if (path != fail_read) return target()->OpenBytes(path, reader);
    std::string data;
    // The file is read in full first, so a real error is passed on as it is and the half reader
    // owns its data independently of the file.
    Status status = target()->ReadAll(path, &data);
    if (!status.ok) return status;
    *reader = std::make_unique<HalfReader>(std::move(data));
    return Status::Ok();
  }
  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override {
    if (fail_begin) return Status::Error("Read-only file system");
    return target()->BeginReplace(path, out);
  }
  Status Link(const std::string& from, const std::string& to) override {
    // A failed link alone does not end the edit, which then tries Copy; both switches are needed
    // to make the backup step fail.
    if (fail_link) return Status::Error("Operation not permitted");
    return target()->Link(from, to);
  }
  Status Copy(const std::string& from, const std::string& to) override {
    if (fail_copy) return Status::Error("No space left on device");
    return target()->Copy(from, to);
  }

 private:
  // Gives the first half of `data`, then fails.
  class HalfReader : public ByteReader {
   public:
    explicit HalfReader(std::string data) : data_(std::move(data)) {}
    Status Read(char* buffer, size_t size, size_t* count) override {
      // The second call reports an error and not the end of the data, as the caller must tell a
      // broken read from a short file. With old_ini_, 53 bytes, the first call gives 26, up to the
      // CR after progman.exe, if the buffer is that large.
      if (given_) return Status::Error("Input/output error");
      given_ = true;
      *count = std::min(size, data_.size() / 2);
      std::copy_n(data_.data(), *count, buffer);
      return Status::Ok();
    }

   private:
    std::string data_;
    bool given_ = false;
  };
};

TEST_F(RewriteTest, FailuresOfTheFileSystemLeaveTheIniFileAsItWas) {
  struct Case {
    const char* name;
    // A plain function pointer takes lambdas without captures, so the backup path, known only once
    // the test runs, comes in as an argument.
    void (*arm)(FaultyFileSystem&, const std::string& backup);
    const char* label;  // the level-1 message, with ...
    bool names_ini;     // ... the INI name (else the backup name)
    const char* problem;
  } cases[] = {
      {"link and copy fail", [](FaultyFileSystem& fs, const std::string&) { fs.fail_link = fs.fail_copy = true; },
       "Rename file failed: ", false, "No space left on device"},
      {"the temporary file cannot be made", [](FaultyFileSystem& fs, const std::string&) { fs.fail_begin = true; },
       "Write file failed: ", true, "Read-only file system"},
      {"the backup cannot be opened", [](FaultyFileSystem& fs, const std::string& backup) { fs.fail_open = backup; },
       "Read file failed: ", false, "Permission denied"},
      {"reading the backup fails half way",
       [](FaultyFileSystem& fs, const std::string& backup) { fs.fail_read = backup; }, "Read file failed: ", false,
       "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each row, so that a fault armed for one row is not still set in the next.
    FaultyFileSystem faulty(NativePlatform().fs);
    c.arm(faulty, Bak());
    // A copy of the current platform with just the file system exchanged: console output still
    // arrives where Messages() looks.
    Platform p = Sys();
    p.fs = &faulty;
    // Declared after `faulty`, so it is destroyed first and the platform does not outlive the file
    // system it points to.
    ScopedPlatform installed(p);
    ::unlink(Bak().c_str());
    dir_.Write("WIN.INI", old_ini_);
    EXPECT_EQ(Run(cmd_, Verbosity(1)), IniEditResult::kFailed);
    EXPECT_EQ(dir_.Read("WIN.INI"), old_ini_);
    // Without /b the backup was only for the time of the edit: the INI
    // file holds that content.
    EXPECT_EQ(Messages(), c.label + (c.names_ini ? Ini() : Bak()) + "\nProblem: " + c.problem + "\n");
    EXPECT_EQ(Files(), (std::vector<std::string>{"SETUP.CMD", "WIN.INI"})) << "no temporary file, no backup is left";
  }
}

TEST_F(RewriteTest, ALinkThatCannotBeMadeFallsBackToACopy) {
  FaultyFileSystem faulty(NativePlatform().fs);
  faulty.fail_link = true;
  Platform p = Sys();
  p.fs = &faulty;
  ScopedPlatform installed(p);
  dir_.Write("WIN.INI", old_ini_);
  // A link shares the permission bits with the file, but a copy is a file of its own and must be
  // given them; 0640 makes a copy with default bits stand out.
  ASSERT_EQ(::chmod(Ini().c_str(), 0640), 0);
  RunOptions options;
  options.Backup = true;
  EXPECT_EQ(Run(cmd_, options), IniEditResult::kEdited);
  EXPECT_EQ(dir_.Read("WIN.INI"), new_ini_);
  EXPECT_EQ(dir_.Read("WIN.bak"), old_ini_);
  struct stat st;
  ASSERT_EQ(::stat(Bak().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A full disk for real: a child process may write only a few kilobytes per
// file and edits a larger INI file.
TEST_F(RewriteTest, AWriteFailureKeepsTheOldContentAndRemovesTheBackupItMade) {
  std::string big = "[s]\r\n";
  // About 120,000 bytes in total, far above the child's limit of 16384, so the write fails well
  // before the new content is complete.
  for (int i = 0; i < 4000; ++i) big += "key" + std::to_string(i) + "=some value of the key\r\n";
  dir_.Write("WIN.INI", big);
  dir_.Write("SETUP.CMD", "+[s]key1=changed\n");
  // The child has its own copy of the console text and of gtest's state, so its result has to come
  // back through a pipe.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit is set after the fork and so binds the child alone. With SIGXFSZ ignored, a write
    // past it fails with "File too large" instead of killing the process. Making the backup as a
    // link writes no file data and is not stopped by it.
    struct rlimit limit = {16384, 16384};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    IniEditResult result = RunIniEdit(Verbosity(1), LogAt(1), Ini(), dir_.File("SETUP.CMD"));
    std::string report = (result == IniEditResult::kFailed ? "failed\n" : "not failed\n") + platform_.console.err;
    // The report goes out before _exit, which ends the child without running destructors or the
    // rest of the tests; those are left to the parent.
    ssize_t ignored = ::write(pipe_fds[1], report.data(), report.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buffer[4096];
  // Reading ends when the last write end is closed, so the parent has to close its own first or it
  // would wait forever. Emptying the pipe before waitpid also keeps the child from blocking on a
  // full one.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(pipe_fds[0]);
  int wait_status = 0;
  ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(report, "failed\nWrite file failed: " + Ini() + "\nProblem: File too large\n");
  EXPECT_EQ(dir_.Read("WIN.INI"), big);
  // The backup was made by this run without /b, so it goes together with the unfinished temporary
  // file.
  EXPECT_EQ(Files(), (std::vector<std::string>{"SETUP.CMD", "WIN.INI"}));
}

TEST_F(RewriteTest, ARunWaitsWhileAnotherRewritesInTheSameFolder) {
  dir_.Write("WIN.INI", old_ini_);
  dir_.Write("SETUP.CMD", cmd_);
  // This pipe holds the child back until the parent has the lock; otherwise the child could finish
  // its edit first and the test would prove nothing.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Forked before the lock is taken, so the child does not share it.
    ::close(go[1]);
    char c;
    // If the parent closes the pipe without sending a byte, the child ends with 2, apart from 1
    // for an edit that did not succeed.
    if (::read(go[0], &c, 1) != 1) ::_exit(2);
    IniEditResult result = RunIniEdit(RunOptions(), LogAt(0), Ini(), dir_.File("SETUP.CMD"));
    ::_exit(result == IniEditResult::kEdited ? 0 : 1);
  }
  ::close(go[0]);
  int wait_status = 0;
  {
    // The lock lives as long as this block. Waiting for the child inside it would hang, as the
    // child cannot go on until the lock is released.
    std::unique_ptr<FileLock> lock;
    Status locked = Sys().fs->LockForRewrite(Ini(), nullptr, &lock);
    // EXPECT lets the test go on after a failure, so the child still gets its byte and is waited
    // for.
    EXPECT_TRUE(locked.ok) << locked.error;
    EXPECT_EQ(::write(go[1], "x", 1), 1);
    ::close(go[1]);
    EXPECT_TRUE(WaitForLockWait(child)) << "the edit did not wait for the lock";
    // Checked while the lock is still held: the waiting run must not have changed the file yet.
    EXPECT_EQ(dir_.Read("WIN.INI"), old_ini_);
  }
  ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
  ASSERT_TRUE(WIFEXITED(wait_status));
  EXPECT_EQ(WEXITSTATUS(wait_status), 0);
  EXPECT_EQ(dir_.Read("WIN.INI"), new_ini_);
}

// The shipped example: the typical run /v5 /b WIN.INI SETUP.CMD. The expected
// file was reviewed line by line against the comments of SETUP.CMD.
TEST_F(PassTest, TheExampleEditGivesTheReviewedResult) {
  // The source folder is a string literal set by the build and joined with the path at compile
  // time, so the test does not depend on the current directory.
  std::string ini = ReadFileBytes(PRASK_SOURCE_DIR "/examples/WIN.INI");
  std::string cmd = ReadFileBytes(PRASK_SOURCE_DIR "/examples/SETUP.CMD");
  RunOptions options = Verbosity(5);
  options.Backup = true;
  EditOutcome edited = EditIni(ini, cmd, options);
  EXPECT_EQ(edited.ini, ReadFileBytes(PRASK_SOURCE_DIR "/tests/golden/example_WIN.INI"));
  std::vector<std::string> lines = SplitTextLines(edited.messages);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "INI-Scan  : TEST.INI");
  EXPECT_EQ(lines[1], "CMD-Scan  : TEST.CMD");
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{"CMD-File  : TEST.CMD", "Rename to :TEST.bak", "InFile :TEST.bak",
                                      "OutFile:TEST.INI", "Envvar set ok :PRINTER"}));
  // Skips the two scan lines at the front and the five lines checked above. Adding 5 to i avoids a
  // subtraction that would wrap around for a short list.
  for (size_t i = 2; i + 5 < lines.size(); ++i) {
    // rfind with position 0 can match at the start alone, which makes it a test for a prefix.
    EXPECT_EQ(lines[i].rfind("CMD-File  : ", 0), 0u) << "only the trace of the CMD file: " << lines[i];
  }
  // The edit also sets an environment variable, seen here through the test platform; an unset one
  // becomes "" and shows as a plain mismatch.
  EXPECT_EQ(platform_.env.Get("PRINTER").value_or(""), "HP LaserJet III,HPPCL5A,LPT1:");
}

// The helpers show the file names without the scratch folder, TEST.INI and not a full path, so
// messages can be compared with fixed texts.
TEST_F(PassTest, EditIniRunsTheWholeEditInAScratchFolder) {
  EditOutcome edited = EditIni("[a]\nk=1\n", "+[a]k=2\n", Verbosity(5));
  EXPECT_TRUE(edited.ini_exists);
  EXPECT_EQ(edited.ini, Crlf("[a]\nk=2\n"));
  EXPECT_EQ(edited.messages.rfind("INI-Scan  : TEST.INI\nCMD-Scan  : TEST.CMD\n", 0), 0u) << edited.messages;
  EditOutcome missing = EditMissingIni("+[a]k=2\n", Verbosity(1));
  // The failed run must not create the file, and at level 1 it prints the failure lines alone,
  // without the scan lines seen at level 5.
  EXPECT_FALSE(missing.ini_exists);
  EXPECT_EQ(missing.messages,
            "INI file not found: TEST.INI\nRename file failed: TEST.bak\nProblem: No such file or directory\n");
}

}  // namespace
}  // namespace prask
