// The GRP edit: decompile into a temporary file, edit, compile back.
#include "src/app/grp_edit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "gtest/gtest.h"
#include "platform/platform.h"
#include "src/progman/gri_to_grp.h"
#include "src/progman/grp_to_gri.h"
#include "src/base/text.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"
#include "tests/testing/grp_raw_reader.h"

namespace prask {
namespace {

// The seed has two items, so a test can change or remove one and check the other. Notepad has its
// icon number and folder set, which gives an edit something to keep.
const char kGri[] =
    "[Group Info]\r\n"
    "Display=SW_SHOWNORMAL\r\n"
    "PRGName=Main\r\n"
    "\r\n"
    "[Notepad]\r\n"
    "Command=NOTEPAD.EXE README.TXT\r\n"
    "EXEDir=C:\\WINDOWS\\\r\n"
    "IconNr=0\r\n"
    "\r\n"
    "[Clock]\r\n"
    "Command=CLOCK.EXE\r\n"
    "Minimized=1\r\n";

class GrpEditTest : public ::testing::Test {
 protected:
  // The GRP file is compiled from text here, so the tests need no binary fixture. EXPECT is used
  // because the ASSERT macros return from the function and cannot be used in a constructor. The
  // console is cleared last, so a test sees the output of its own calls.
  GrpEditTest() {
    EXPECT_EQ(::mkdir(temp_dir().c_str(), 0700), 0);
    platform.env.entries() = {{"TEMP", temp_dir()}};
    dir.Write("seed.gri", kGri);
    RunOptions quiet;
    EXPECT_TRUE(CompileGri(quiet, LogAt(quiet.Verbose), dir.File("MAIN.GRP"), dir.File("seed.gri")));
    platform.console.out.clear();
  }

  // Temporary files get a folder of their own. MAIN.GRP, its backup and the CMD file lie one level
  // higher, so whatever TempFilesLeft lists was left behind by an edit.
  std::string temp_dir() const { return dir.File("tmp"); }

  std::vector<std::string> TempFilesLeft() {
    std::vector<std::string> names;
    Sys().fs->ListDirectory(temp_dir(), &names);
    return names;
  }

  // The GRI text of the GRP file as it stands now, without its date line.
  std::string GriNow() {
    RunOptions quiet;
    EXPECT_TRUE(DecompileGrp(quiet, LogAt(quiet.Verbose), dir.File("MAIN.GRP"), dir.File("now.gri")));
    std::string text = dir.Read("now.gri");
    size_t date = text.find("; Decompiled at ");
    if (date != std::string::npos) text.erase(date, text.find('\n', date) - date);
    return text;
  }

  TestPlatform platform;
  ScratchDir dir;
};

TEST_F(GrpEditTest, EditsTheGroupThroughATemporaryFileThatIsRemoved) {
  dir.Write("e.cmd", "+[Notepad]IconNr=3\n-[Clock]\n");
  RunOptions options;
  RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), true);
  std::string gri = GriNow();
  EXPECT_NE(gri.find("[Notepad]\r\nCommand=NOTEPAD.EXE README.TXT\r\nEXEDir=C:\\WINDOWS\\\r\n"), std::string::npos);
  EXPECT_NE(gri.find("IconNr=3\r\n"), std::string::npos);
  EXPECT_EQ(gri.find("[Clock]"), std::string::npos);
  EXPECT_TRUE(TempFilesLeft().empty());
  EXPECT_FALSE(dir.Exists("MAIN.GRb"));
}

// The GRI text is the decompiler's, so keeping its layout changes nothing
// of the group an edit makes.
TEST_F(GrpEditTest, KeepingTheLayoutOfTheGriTextGivesTheSameGroup) {
  // The bytes are kept so that the second run starts from exactly the same file as the first.
  const std::string before = dir.Read("MAIN.GRP");
  dir.Write("e.cmd", "+[Notepad]IconNr=3\n-[Clock]\n+[Calc]Command=CALC.EXE\n#[Notepad]EXEDir\n");
  RunOptions options;
  ASSERT_TRUE(RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), true));
  const std::string normal = dir.Read("MAIN.GRP");
  // If the edit had no effect, the comparison of the two results below would hold for no good
  // reason.
  EXPECT_NE(normal, before);
  dir.Write("MAIN.GRP", before);
  options.KeepLayout = true;
  ASSERT_TRUE(RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), true));
  // Comparing whole files works because the compiled form depends on the group's content and not
  // on the time of the run.
  EXPECT_EQ(dir.Read("MAIN.GRP"), normal);
  EXPECT_TRUE(TempFilesLeft().empty());
}

// The backup takes the name MAIN.GRb and must hold the bytes from before the edit. Backup is on
// for the whole run, so the temp folder is checked for a backup of the temporary file as well.
TEST_F(GrpEditTest, BackupKeepsTheGroupFileAndNoTemporaryBackupStays) {
  const std::string before = dir.Read("MAIN.GRP");
  dir.Write("e.cmd", "+[Clock]IconNr=7\n");
  RunOptions options;
  options.Backup = true;
  RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), true);
  EXPECT_EQ(dir.Read("MAIN.GRb"), before);
  EXPECT_NE(dir.Read("MAIN.GRP"), before);
  EXPECT_TRUE(TempFilesLeft().empty()) << "the temporary file and its .bak are gone";
}

TEST_F(GrpEditTest, FailedStepsLeaveTheGroupFileUntouched) {
  struct Case {
    const char* name;
    const char* cmd;        // null: no CMD file
    const char* grp_bytes;  // null: the compiled group
  } cases[] = {
      {"no command in the CMD file", "; only a comment\n", nullptr},
      {"CMD file missing", nullptr, nullptr},
      {"group file that is no group file", "+[Clock]IconNr=7\n", "not a group file at all, not at all"},
  };
  const std::string compiled = dir.Read("MAIN.GRP");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("MAIN.GRP", c.grp_bytes != nullptr ? c.grp_bytes : compiled);
    const std::string before = dir.Read("MAIN.GRP");
    // The file written by the row before is still there, so the row without a CMD file has to
    // remove it first.
    if (dir.Exists("e.cmd")) ::unlink(dir.File("e.cmd").c_str());
    if (c.cmd != nullptr) dir.Write("e.cmd", c.cmd);
    RunOptions options;
    // With backups on, a backup made too early would be seen as MAIN.GRb.
    options.Backup = true;
    RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), true);
    EXPECT_EQ(dir.Read("MAIN.GRP"), before);
    EXPECT_FALSE(dir.Exists("MAIN.GRb"));
    EXPECT_TRUE(TempFilesLeft().empty());
  }
}

TEST_F(GrpEditTest, MissingGroupFileIsNotCreated) {
  dir.Write("e.cmd", "+[Clock]IconNr=7\n");
  RunOptions options;
  RunGrpCmd(options, LogAt(options.Verbose), dir.File("NONE.GRP"), dir.File("e.cmd"), true);
  EXPECT_FALSE(dir.Exists("NONE.GRP"));
  EXPECT_NE(platform.console.out.find("Can't open inputfile <"), std::string::npos);
  EXPECT_TRUE(TempFilesLeft().empty());
}

TEST_F(GrpEditTest, RealGroupWithIconDataIsNotRecompiledWithoutCommands) {
  const std::string real = PRASK_SOURCE_DIR "/../shared/corpus/grp/joncampbell123_win31igdrv_MAIN.GRP";
  // The real group files lie outside the source folder, so the test is skipped where they are
  // absent.
  if (::access(real.c_str(), R_OK) != 0) GTEST_SKIP() << "corpus not found";
  dir.Write("MAIN.GRP", ReadFileBytes(real));
  dir.Write("e.cmd", "");
  RunOptions options;
  RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), true);
  // An empty CMD file must leave the group exactly as it was, including the icon data that the
  // file carries.
  EXPECT_EQ(dir.Read("MAIN.GRP"), ReadFileBytes(real));
}

// Every real group edited through /g: the CMD file changes one item, and
// every item keeps its icon image byte for byte, compared with a reader of
// the test's own; an item whose icon index changes loses its image.
TEST_F(GrpEditTest, EveryRealGroupKeepsItsIconsThroughAnEdit) {
  const std::string corpus = PRASK_SOURCE_DIR "/../shared/corpus/grp";
  std::vector<std::string> names;
  if (!Sys().fs->ListDirectory(corpus, &names).ok || names.empty()) GTEST_SKIP() << "corpus not found";
  // A directory listing comes in no fixed order; sorting makes the runs and their traces
  // repeatable.
  std::sort(names.begin(), names.end());
  enum Change { kCommand, kIconIndex };
  // Counts the images that were compared, so that the test cannot pass on files without icons.
  size_t icons = 0;
  for (const std::string& name : names) {
    const std::string original = ReadFileBytes(corpus + "/" + name);
    const std::vector<RawItem> before = RawItems(original);
    // The item to change: the first whose title no other item has (the CMD
    // file names sections by title, in any case) and that a section line
    // can name.
    const RawItem* target = nullptr;
    for (const RawItem& item : before) {
      // A bracket in the title would upset the section line of the CMD file, and an empty title
      // cannot be named.
      if (item.title.empty() || item.title.find_first_of("[]") != std::string::npos) continue;
      // The count includes the item itself, so 1 means that no other item has this title in upper
      // or lower case.
      size_t same = std::count_if(before.begin(), before.end(),
                                  [&](const RawItem& other) { return EqualUpper(other.title, item.title); });
      if (same == 1) {
        target = &item;
        break;
      }
    }
    for (Change change : {kCommand, kIconIndex}) {
      SCOPED_TRACE(name + (change == kCommand ? ": command" : ": icon index"));
      dir.Write("MAIN.GRP", original);
      // If no item can be named, a group setting is changed instead, so that the file is still
      // rewritten.
      std::string cmd = "+[Group Info]PosX=99\n";
      if (target != nullptr) {
        // The command change must leave the images alone, and the index change must drop one.
        // Adding 1 makes sure that the index really differs: an item with index 4 gets IconNr=5.
        cmd = change == kCommand ? "+[" + target->title + "]Command=CHANGED.EXE /x\n"
                                 : "+[" + target->title + "]IconNr=" + std::to_string(target->icon_index + 1) + "\n";
      }
      dir.Write("e.cmd", cmd);
      RunOptions options;
      RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), false);
      const std::string edited = dir.Read("MAIN.GRP");
      ASSERT_NE(edited, original);
      const std::vector<RawItem> after = RawItems(edited);
      // The loop pairs old and new items by position, so both lists need the same length. ASSERT
      // stops here before an index could run past the end.
      ASSERT_EQ(after.size(), before.size());
      bool any_kept = false;
      for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].title);
        ASSERT_EQ(after[i].title, before[i].title);
        // The pointer comparison picks out the changed item itself, not one that merely looks the
        // same.
        const bool loses = change == kIconIndex && &before[i] == target;
        if (&before[i] == target && change == kCommand) {
          // The item record holds the offset of the command string at byte 20. The stored command
          // may have a folder in front, so the text after the last backslash is compared; with no
          // backslash, rfind gives npos and adding 1 makes it 0, the whole string.
          const std::string command = RawString(edited, LeWordAt(edited, after[i].record + 20));
          EXPECT_EQ(command.substr(command.rfind('\\') + 1), "CHANGED.EXE /x");
        }
        for (size_t part = 0; part < 3; ++part) {
          EXPECT_EQ(after[i].sizes[part], loses ? 0 : before[i].sizes[part]) << "part " << part;
          // The image parts are compared inside EXPECT_TRUE, so a mismatch reports the part number
          // and not the binary data.
          EXPECT_TRUE(after[i].parts[part] == (loses ? std::string() : before[i].parts[part])) << "part " << part;
        }
        if (!loses && before[i].sizes[2] != 0) {
          ++icons;
          any_kept = true;
        }
      }
      // The display data describes the images, and goes with them.
      EXPECT_EQ(edited.substr(24, 8), any_kept ? original.substr(24, 8) : std::string(8, '\0'));
    }
  }
  // The corpus holds icon images: the comparisons above saw some.
  EXPECT_GT(icons, 0u);
}

// The CMD file is empty, which shows that the names are traced before it is known whether there is
// anything to edit.
TEST_F(GrpEditTest, TracesTheTemporaryName) {
  dir.Write("e.cmd", "");
  RunOptions options;
  options.Verbose = 9;
  RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), true);
  const std::string& err = platform.console.err;
  size_t bare = err.find("TMPFilename :");
  size_t full = err.find("TMP-Name&Path :" + temp_dir() + "/");
  ASSERT_NE(bare, std::string::npos);
  ASSERT_NE(full, std::string::npos);
  EXPECT_LT(bare, full);
  // The label "TMPFilename :" is 13 characters long, so this takes the rest of its line. The bare
  // name must have no folder part and must return in the full path.
  std::string bare_name = err.substr(bare + 13, err.find('\n', bare) - bare - 13);
  EXPECT_EQ(bare_name.find('/'), std::string::npos);
  EXPECT_NE(err.find("TMP-Name&Path :" + temp_dir() + "/" + bare_name + "\n"), std::string::npos);

  platform.console.err.clear();
  // With false as the last argument the same run at the same verbosity leaves out both lines.
  RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), false);
  EXPECT_EQ(platform.console.err.find("TMPFilename :"), std::string::npos);
  EXPECT_EQ(platform.console.err.find("TMP-Name&Path :"), std::string::npos);
}

// A TEMP variable that is set but empty counts as missing, and TMP is tried next without a
// message.
TEST_F(GrpEditTest, TmpIsUsedWhenTempIsEmpty) {
  platform.env.entries() = {{"TEMP", ""}, {"TMP", temp_dir()}};
  dir.Write("e.cmd", "");
  RunOptions options;
  options.Verbose = 9;
  RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), true);
  EXPECT_NE(platform.console.err.find("TMP-Name&Path :" + temp_dir() + "/"), std::string::npos);
  EXPECT_EQ(platform.console.err.find("TEMP or TMP environment not found"), std::string::npos);
}

TEST_F(GrpEditTest, WithoutTempOrTmpTheCurrentFolderIsUsed) {
  platform.env.entries().clear();
  char buffer[4096];
  std::string old_cwd = ::getcwd(buffer, sizeof buffer);
  // The current folder is set to the folder that TempFilesLeft lists, so a file left there would
  // be found.
  ASSERT_EQ(::chdir(temp_dir().c_str()), 0);
  dir.Write("e.cmd", "+[Clock]IconNr=5\n");
  RunOptions options;
  options.Verbose = 3;
  RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), true);
  // The old folder is restored before the checks, so a failing one cannot leave later tests in the
  // wrong place.
  ASSERT_EQ(::chdir(old_cwd.c_str()), 0);
  EXPECT_EQ(platform.console.err, "TEMP or TMP environment not found\n");
  EXPECT_NE(GriNow().find("IconNr=5"), std::string::npos);
  EXPECT_TRUE(TempFilesLeft().empty());
}

// The folder in TEMP does not exist, so creating the file fails and the edit ends before the group
// is touched.
TEST_F(GrpEditTest, TemporaryFileThatCannotBeCreatedStopsTheEdit) {
  platform.env.entries() = {{"TEMP", dir.File("no-such-folder")}};
  const std::string before = dir.Read("MAIN.GRP");
  dir.Write("e.cmd", "+[Clock]IconNr=7\n");
  RunOptions options;
  options.Verbose = 1;
  RunGrpCmd(options, LogAt(options.Verbose), dir.File("MAIN.GRP"), dir.File("e.cmd"), true);
  const std::string& err = platform.console.err;
  // Searching backwards from position 0 tests for a prefix. The generated file name after the
  // folder is different in each run and is not compared.
  EXPECT_EQ(err.rfind("Can't create temporary file: " + dir.File("no-such-folder") + "/", 0), 0u) << err;
  EXPECT_NE(err.find("\nProblem: No such file or directory\n"), std::string::npos);
  EXPECT_EQ(dir.Read("MAIN.GRP"), before);
}

}  // namespace
}  // namespace prask
