// --check and --diff of the built binary: nothing on disk changes under
// --check, in any mode; the diffs apply with GNU patch.
#include <ftw.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/testing/app_run.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

// Runs prask in scratch folders with --check, --diff or both, and holds the preview against what a
// real run does. Snapshot() walks a folder before and after a --check run, and the two maps must
// be equal. Patch() applies a printed diff to a copy of the old file, whose bytes must then match
// those of the really edited one. CheckTest gives its tests a folder with the inputs already made;
// the Diff tests write their own. The walk's callback takes no argument of its own, so it reaches
// its map through the two globals here, which only Snapshot() sets.
std::map<std::string, std::string>* g_snapshot = nullptr;
size_t g_root_length = 0;

// The key is the path with the root cut off: under root "/tmp/x", the file "/tmp/x/a" is kept as
// "/a" and the root itself as "". Inode and ctime give away a file rewritten with the same bytes.
// The access time is left out, as reading the files here may move it.
int AddEntry(const char* path, const struct stat* st, int, struct FTW*) {
  std::string entry = "mode=" + std::to_string(st->st_mode) + " ino=" + std::to_string(st->st_ino) +
                      " links=" + std::to_string(st->st_nlink) + " size=" + std::to_string(st->st_size) +
                      " uid=" + std::to_string(st->st_uid) + " gid=" + std::to_string(st->st_gid) +
                      " mtime=" + std::to_string(st->st_mtim.tv_sec) + "." + std::to_string(st->st_mtim.tv_nsec) +
                      " ctime=" + std::to_string(st->st_ctim.tv_sec) + "." + std::to_string(st->st_ctim.tv_nsec);
  // Only regular files are read; opening a pipe, for one, could block.
  if (S_ISREG(st->st_mode)) entry += " bytes=" + ReadFileBytes(path);
  (*g_snapshot)[std::string(path).substr(g_root_length)] = entry;
  // Anything but 0 would end the walk early.
  return 0;
}

// Every file and folder under `root`, the root included: bytes, mode,
// inode, link count, owner, size and change times.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> snapshot;
  g_snapshot = &snapshot;
  g_root_length = root.size();
  // FTW_PHYS reports a link as itself, so the walk does not leave `root` through one. 16 is the
  // most folders nftw holds open at once.
  EXPECT_EQ(::nftw(root.c_str(), AddEntry, 16, FTW_PHYS), 0);
  // The map is local to this call, so the global must not outlive it.
  g_snapshot = nullptr;
  return snapshot;
}

void CopyExamples(const ScratchDir& dir) {
  for (const char* name : {"WIN.INI", "SETUP.CMD", "MAIN.GRI", "MAIN.CMD"}) {
    dir.Write(name, ReadFileBytes(std::string(PRASK_SOURCE_DIR "/examples/") + name));
  }
}

// Runs `patch -p1` with `diff` in `dir`; true when it applied cleanly.
bool Patch(const std::string& dir, const std::string& diff) {
  // The diff goes into the parent of `dir`, so callers pass a folder inside a scratch folder, not
  // the scratch folder itself.
  WriteFileBytes(dir + "/../change.diff", diff);
  // -p1 takes off the "a/" and "b/" of the names, and --batch keeps patch from waiting for an
  // answer. `dir` stands in single quotes, so it must hold none.
  const std::string command =
      "cd '" + dir + "' && patch -p1 --quiet --batch --no-backup-if-mismatch < ../change.diff >/dev/null 2>&1";
  // patch also ends with 0 when a hunk fits only at an offset, which is why callers compare the
  // bytes afterwards.
  return std::system(command.c_str()) == 0;
}

// Lines of a diff's body begin with a blank, "-", "+", "@" or "\", so text from the edited file
// cannot be taken for a "would change: " line.
std::string WithoutWouldChange(const std::string& out) {
  std::string rest;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t lf = out.find('\n', pos);
    std::string line = out.substr(pos, lf + 1 - pos);
    if (line.rfind("would change: ", 0) != 0) rest += line;
    pos = lf + 1;
  }
  return rest;
}

class CheckTest : public ::testing::Test {
 protected:
  CheckTest() {
    CopyExamples(dir);
    ::mkdir(dir.File("tmp").c_str(), 0755);
    dir.Write("clean.ini", "[a]\r\nk=1\r\n");
    // Sets the value clean.ini already has: the case of an edit that changes nothing.
    dir.Write("same.cmd", "+[a]k=1\n");
    dir.Write("one.cmd", "+[s]k=1\n");
    // Needs one.cmd to have run first: it appends to the k of [s], a section that clean.ini lacks.
    dir.Write("two.cmd", ">[s]k=2\n-[a]\n");
    dir.Write("outer.icm", "clean.ini one.cmd\n/c inner.icm\n");
    dir.Write("inner.icm", "clean.ini two.cmd\n/d MAIN.GRP MAIN2.GRI\n");
    // Compiles the group file that the /d and /g tests read, so MAIN.GRI has to be copied before
    // this.
    EXPECT_EQ(RunPrask({"/!", "/c", "MAIN.GRP", "MAIN.GRI"}, dir.path()).status, 0);
  }

  // TEMP lies inside the folder that Snapshot() walks, so even a temporary file made and removed
  // again shows in the times of "tmp". The folder `cwd` needs a "tmp" of its own.
  ProcessResult Run(const std::vector<std::string>& args, const std::string& cwd) {
    std::vector<std::string> all = {"/!"};
    all.insert(all.end(), args.begin(), args.end());
    return RunPrask(all, cwd, "", {"TEMP=" + cwd + "/tmp"});
  }

  ScratchDir dir;
};

TEST_F(CheckTest, NothingOnDiskChangesInAnyMode) {
  // `out` also settles the expected status: 0 when empty, otherwise 5. Compiling MAIN.GRP expects
  // no output because the fixture built it from the same MAIN.GRI. The batch changes clean.ini
  // twice, yet names it once.
  struct Row {
    std::vector<std::string> args;
    std::string out;
  } rows[] = {
      {{"WIN.INI", "SETUP.CMD"}, "would change: WIN.INI\n"},
      {{"/b", "WIN.INI", "SETUP.CMD"}, "would change: WIN.INI\n"},
      {{"/n", "NEW.INI", "SETUP.CMD"}, "would change: NEW.INI\n"},
      {{"/n", "/b", "clean.ini", "one.cmd"}, "would change: clean.ini\n"},
      {{"clean.ini", "same.cmd"}, ""},
      {{"/d", "MAIN.GRP", "NEW.GRI"}, "would change: NEW.GRI\n"},
      {{"/c", "NEW.GRP", "MAIN.GRI"}, "would change: NEW.GRP\n"},
      {{"/b", "/c", "MAIN.GRP", "MAIN.GRI"}, ""},
      {{"/g", "MAIN.GRP", "MAIN.CMD"}, "would change: MAIN.GRP\n"},
      {{"/b", "/g", "MAIN.GRP", "MAIN.CMD"}, "would change: MAIN.GRP\n"},
      {{"/c", "outer.icm"}, "would change: clean.ini\nwould change: MAIN2.GRI\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const auto before = Snapshot(dir.path());
    std::vector<std::string> args = row.args;
    args.push_back("--check");
    ProcessResult result = Run(args, dir.path());
    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.status, row.out.empty() ? 0 : 5);
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(CheckTest, ABatchSeesWhatItsEarlierLinesWouldHaveWritten) {
  // The second line adds to a key that only the first line wrote, and the
  // nested batch deletes a section: the previewed result is the real one.
  ScratchDir real;
  for (const char* name : {"clean.ini", "one.cmd", "two.cmd", "outer.icm", "inner.icm", "MAIN.GRP"}) {
    real.Write(name, dir.Read(name));
  }
  ::mkdir(real.File("tmp").c_str(), 0755);
  const std::string old = dir.Read("clean.ini");
  const auto before = Snapshot(dir.path());
  ProcessResult preview = Run({"--check", "--diff", "/c", "outer.icm"}, dir.path());
  EXPECT_EQ(Snapshot(dir.path()), before);
  EXPECT_EQ(preview.status, 5);
  ProcessResult done = Run({"/c", "outer.icm"}, real.path());
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(real.Read("clean.ini"), "[s]\r\nk=12\r\n");  // "2" added to the "1" of line one

  ScratchDir patched;
  ::mkdir(patched.File("f").c_str(), 0755);
  WriteFileBytes(patched.File("f/clean.ini"), old);
  // One diff covers both files: clean.ini is changed in place, while MAIN2.GRI does not exist yet
  // and is created by patch.
  ASSERT_TRUE(Patch(patched.File("f"), WithoutWouldChange(preview.out)));
  EXPECT_EQ(ReadFileBytes(patched.File("f/clean.ini")), real.Read("clean.ini"));
  EXPECT_EQ(ReadFileBytes(patched.File("f/MAIN2.GRI")).empty(), false);
}

TEST_F(CheckTest, AFailedRunStillTellsWhatItWouldHaveChanged) {
  dir.Write("fails.icm", "clean.ini one.cmd\nclean.ini missing.cmd\n");
  const auto before = Snapshot(dir.path());
  ProcessResult result = Run({"--check", "/c", "fails.icm"}, dir.path());
  EXPECT_EQ(Snapshot(dir.path()), before);
  EXPECT_EQ(result.out, "would change: clean.ini\n");
  // The failure of the second line decides the status: 3, not the 5 of a preview with changes.
  EXPECT_EQ(result.status, 3);
}

TEST_F(CheckTest, LeftoversOfAKilledRunGoOnlyInARealRun) {
  // Named like a leftover of clean.ini, the file edited below, so a real run on that target
  // removes it. The --check run has to come first, while the file is still there.
  dir.Write(".clean.ini.prask-12345", "half");
  const auto before = Snapshot(dir.path());
  ProcessResult check = Run({"--check", "clean.ini", "one.cmd"}, dir.path());
  EXPECT_EQ(Snapshot(dir.path()), before);
  EXPECT_EQ(check.out, "would change: clean.ini\n");
  ProcessResult done = Run({"--diff", "clean.ini", "one.cmd"}, dir.path());
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.out.rfind("--- a/clean.ini\n+++ b/clean.ini\n", 0), 0u);
  EXPECT_FALSE(dir.Exists(".clean.ini.prask-12345"));
}

TEST_F(CheckTest, TheLogFileIsStillWrittenAndNotListed) {
  ProcessResult result = Run({"/v5", "/l=run.log", "--check", "clean.ini", "one.cmd"}, dir.path());
  EXPECT_EQ(result.out, "would change: clean.ini\n");
  EXPECT_EQ(result.status, 5);
  EXPECT_NE(dir.Read("run.log").find("INI-Scan  : clean.ini"), std::string::npos);
  // A whole snapshot would differ by run.log, so only the target's bytes are compared.
  EXPECT_EQ(dir.Read("clean.ini"), "[a]\r\nk=1\r\n");
}

TEST_F(CheckTest, AGroupFileIsShownAsItsGriText) {
  ProcessResult result = Run({"--check", "--diff", "/g", "MAIN.GRP", "MAIN.CMD"}, dir.path());
  EXPECT_EQ(result.status, 5);
  const std::string& out = result.out;
  EXPECT_EQ(out.rfind("would change: MAIN.GRP\n--- a/MAIN.GRP\n+++ b/MAIN.GRP\n@@ ", 0), 0u) << out;
  EXPECT_EQ(out.find("Decompiled at"), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);
  EXPECT_NE(out.find("\n-"), std::string::npos);
  EXPECT_NE(out.find("\n+"), std::string::npos);
  // The same diff when the edit is done.
  ProcessResult done = Run({"--diff", "/g", "MAIN.GRP", "MAIN.CMD"}, dir.path());
  EXPECT_EQ(done.status, 0);
  // The real run changes MAIN.GRP, so the preview has to be taken before it.
  EXPECT_EQ(done.out, WithoutWouldChange(out));
}

// An absolute name loses its leading "/" after a/ and b/, so that the diff
// applies with `patch -p1` in the root folder: here, in a folder that holds
// the same path.
TEST_F(CheckTest, AnAbsoluteNameIsWrittenForPatchInTheRootFolder) {
  const std::string ini = dir.File("clean.ini");
  ASSERT_EQ(ini[0], '/');
  ProcessResult result = Run({"--check", "--diff", ini, dir.File("one.cmd")}, dir.path());
  EXPECT_EQ(result.status, 5);
  const std::string relative = ini.substr(1);
  EXPECT_NE(result.out.find("--- a/" + relative + "\n+++ b/" + relative + "\n"), std::string::npos) << result.out;
  // The patch file goes beside the stand-in root, inside the scratch folder.
  ScratchDir scratch;
  const std::string root = scratch.File("root"), copy = root + "/" + relative;
  // mkdir -p makes the whole path as folders; rmdir takes the last one away again, which frees the
  // name for the file.
  ASSERT_EQ(std::system(("mkdir -p '" + copy + "' && rmdir '" + copy + "'").c_str()), 0);
  WriteFileBytes(copy, dir.Read("clean.ini"));
  ASSERT_TRUE(Patch(root, WithoutWouldChange(result.out))) << result.out;
  EXPECT_EQ(ReadFileBytes(copy), "[a]\r\nk=1\r\n\r\n[s]\r\nk=1\r\n");
}

TEST(Diff, AppliesWithPatchToTheOldFile) {
  struct Row {
    std::string name, ini, cmd;
  } rows[] = {
      {"CR LF", "[a]\r\nk=1\r\nj=2\r\n\r\n[b]\r\nx=1\r\n", "-[a]k\n+[b]y=2\n"},
      {"LF only", "[a]\nk=1\nj=2\n\n[b]\nx=1\n", "-[a]k\n+[b]y=2\n"},
      {"new last section", "[a]\r\nk=1\r\n", "+[z]new=1\n"},
      {"deleted section", "[a]\r\nk=1\r\n\r\n[b]\r\nx=1\r\n\r\n[c]\r\ny=1\r\n", "-[b]\n"},
      {"no line end at the end", "[a]\r\nk=1", "+[a]j=2\n"},
      {"new file", "", "+[a]k=1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    // The file is absent in this row, not empty: /n lets the run create it.
    const bool is_new = row.name == "new file";
    if (!is_new) dir.Write("f.ini", row.ini);
    dir.Write("f.cmd", row.cmd);
    ProcessResult preview = RunPrask({"/!", "/n", "--check", "--diff", "f.ini", "f.cmd"}, dir.path());
    EXPECT_EQ(preview.status, 5);
    ProcessResult done = RunPrask({"/!", "/n", "--diff", "f.ini", "f.cmd"}, dir.path());
    EXPECT_EQ(done.status, 0);
    // Both runs start from the same f.ini only because the preview left it alone, so their diffs
    // must be equal.
    EXPECT_EQ("would change: f.ini\n" + done.out, preview.out);
    // /dev/null as the old name tells patch to create the file.
    EXPECT_EQ(done.out.rfind(is_new ? "--- /dev/null\n+++ b/f.ini\n" : "--- a/f.ini\n+++ b/f.ini\n", 0), 0u);

    ScratchDir patched;
    ::mkdir(patched.File("f").c_str(), 0755);
    if (!is_new) WriteFileBytes(patched.File("f/f.ini"), row.ini);
    ASSERT_TRUE(Patch(patched.File("f"), done.out)) << done.out;
    EXPECT_EQ(ReadFileBytes(patched.File("f/f.ini")), dir.Read("f.ini"));
  }
}

// Keeping the layout, the diff holds the lines the commands change and no
// other: the rest of the file stays as it was written, CR, blanks and all.
TEST(Diff, KeepingTheLayoutShowsOnlyTheChangedLines) {
  // Mixes what a rewrite could even out: blanks around names and values, a tab, one line ending in
  // LF alone, and a last line with no end.
  const std::string laid_out =
      "; shares\r\n\r\n[share]  \r\n  path = /srv  \r\n\tbrowseable = yes\n\r\n\r\n[homes]\r\ncomment = Home";
  ScratchDir dir;
  dir.Write("f.ini", laid_out);
  dir.Write("f.cmd", "+[share]path=/data\n+[homes]valid users=%S\n");
  ProcessResult preview = RunPrask({"/!", "--keep-layout", "--check", "--diff", "f.ini", "f.cmd"}, dir.path());
  EXPECT_EQ(preview.status, 5);
  EXPECT_EQ(preview.err, "");
  // Nine old lines become ten. The path line is swapped one for one and keeps its blanks. The last
  // line had no line end and gets CR LF before the new key can follow, so it counts as removed and
  // added, and "valid users" is the one line more.
  EXPECT_EQ(preview.out,
            "would change: f.ini\n"
            "--- a/f.ini\n+++ b/f.ini\n"
            "@@ -1,9 +1,10 @@\n"
            " ; shares\r\n \r\n [share]  \r\n-  path = /srv  \r\n+  path = /data  \r\n \tbrowseable = yes\n \r\n \r\n"
            " [homes]\r\n-comment = Home\n\\ No newline at end of file\n+comment = Home\r\n+valid users=%S\r\n");
  EXPECT_EQ(dir.Read("f.ini"), laid_out);
  ProcessResult done = RunPrask({"/!", "--keep-layout", "--diff", "f.ini", "f.cmd"}, dir.path());
  EXPECT_EQ(done.status, 0);
  ScratchDir patched;
  ::mkdir(patched.File("f").c_str(), 0755);
  // Starts from the old text again, as f.ini in `dir` is edited by now.
  WriteFileBytes(patched.File("f/f.ini"), laid_out);
  ASSERT_TRUE(Patch(patched.File("f"), done.out)) << done.out;
  EXPECT_EQ(ReadFileBytes(patched.File("f/f.ini")), dir.Read("f.ini"));

  // Commands that change nothing: nothing would change.
  dir.Write("same.cmd", "+[share]path=/data\n");
  // Relies on the real run above having set path to /data already. With no change there is no diff
  // either, and the status is 0.
  ProcessResult same = RunPrask({"/!", "--keep-layout", "--check", "--diff", "f.ini", "same.cmd"}, dir.path());
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
}

}  // namespace
}  // namespace prask
