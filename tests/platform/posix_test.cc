// The real POSIX layer, on a real scratch folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "gtest/gtest.h"
#include "platform/path.h"
#include "platform/platform.h"
#include "platform/posix_paths.h"
#include "platform/text_lines.h"
#include "tests/testing/text_lines.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

using Lines = std::vector<std::string>;

// Each case pairs raw bytes with the lines they must give. In "cr cr then text" the first CR ends
// "k=1", and the second, with no LF behind it, ends an empty line of its own. A line end closes a
// line and does not open one, so "a\nb\n" gives two lines, not three.
TEST(TextLines, SplitsAsTextFilesAreRead) {
  struct Case {
    const char* name;
    // A std::string, not a char pointer, because the last case holds a NUL byte: its length of 7
    // covers a, NUL, b, tab, c, space and LF, and 6 of them stay in the line. Literals such as
    // "\x1a" "c" are split because a hex escape would otherwise swallow the hex digits after it.
    std::string data;
    Lines lines;
  } cases[] = {
      {"empty", "", {}},
      {"lf", "a\nb\n", {"a", "b"}},
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"last line without lf", "a\nb", {"a", "b"}},
      {"bare cr ends a line", "a\rb\r\nc", {"a", "b", "c"}},
      {"cr cr then text", "k=1\r\rWin95=x\r\n", {"k=1", "", "Win95=x"}},
      {"cr lf lf cr lf", "x\r\n\n\r\n", {"x", "", ""}},
      {"empty lines count", "\n\n", {"", ""}},
      {"0x1a ends the data",
       "a\nb\x1a"
       "c\nd\n",
       {"a", "b"}},
      {"0x1a at the start",
       "\x1a"
       "abc",
       {}},
      {"bom skipped", "\xEF\xBB\xBF[boot]\r\n", {"[boot]"}},
      {"bom only at the start",
       "a\n\xEF\xBB\xBF"
       "b\n",
       {"a",
        "\xEF\xBB\xBF"
        "b"}},
      {"other bytes kept", std::string("a\0b\tc \n", 7), {std::string("a\0b\tc ", 6)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitTextLines(c.data), c.lines);
  }
}

// The mark is asked for only after a first line has been read, since the reader learns of it from
// the data.
TEST(TextLines, ReportsTheByteOrderMark) {
  auto with = MakeStringLineReader("\xEF\xBB\xBFx\n");
  std::string line;
  ASSERT_TRUE(with->ReadLine(&line));
  EXPECT_TRUE(with->HadByteOrderMark());
  auto without = MakeStringLineReader("x\n");
  ASSERT_TRUE(without->ReadLine(&line));
  EXPECT_FALSE(without->HadByteOrderMark());
}

// At 300000 bytes the middle line is longer than the reader's block of 256 KB (262144), so it
// cannot arrive in one block. The short lines around it show that nothing is lost or shifted where
// the long one begins and ends.
TEST(TextLines, LinesLongerThanTheReadBlockStayWhole) {
  std::string long_line(300000, 'x');
  Lines lines = SplitTextLines("a\r\n" + long_line + "\r\nb");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], long_line);
  EXPECT_EQ(lines[2], "b");
}

TEST(TextLines, CrLfSplitAcrossReadBlocksIsOneLineEnd) {
  // A source that hands out one byte per read puts every CR at a block end.
  std::string data = "a\r\nb\rc\r\n";
  size_t pos = 0;
  // When the CR arrives the reader cannot yet see whether an LF follows, so it has to remember the
  // CR across reads. Forgetting it would turn "a\r\nb" into "a", "" and "b". The size argument is
  // ignored because one byte is handed out per call, and a return of 0 means the end.
  auto reader = MakeLineReader([&](char* buffer, size_t, Status*) -> long {
    if (pos == data.size()) return 0;
    buffer[0] = data[pos++];
    return 1;
  });
  Lines lines;
  std::string line;
  while (reader->ReadLine(&line)) lines.push_back(line);
  EXPECT_EQ(lines, (Lines{"a", "b", "c"}));
}

// The four parts put together give the path back: the directory keeps its last separator and the
// extension its dot. Only the last dot after the last separator counts, so "a.b/c" has no
// extension and "x.tar.gz" is cut into "x.tar" and ".gz". A name that begins with its only dot is
// all extension.
TEST(SplitPath, CutsDriveDirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"C:\\WIN\\SYSTEM.INI", "C:", "\\WIN\\", "SYSTEM", ".INI"},
      {"PROGMAN", "", "", "PROGMAN", ""},
      {"/etc/samba/smb.conf", "", "/etc/samba/", "smb", ".conf"},
      {"a.b/c", "", "a.b/", "c", ""},
      {"dir\\x.tar.gz", "", "dir\\", "x.tar", ".gz"},
      {"C:NOTEPAD.EXE", "C:", "", "NOTEPAD", ".EXE"},
      {".profile", "", "", "", ".profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.dir, c.dir);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.ext, c.ext);
  }
}

TEST(PosixEnvironment, LooksUpWithoutRegardToCaseAndSetsTheFirstMatch) {
  Environment& env = *NativePlatform().env;
  ::unsetenv("PRASK_T_VAR");
  // The variable was removed just before, so that a value inherited from the calling shell cannot
  // decide the test.
  EXPECT_FALSE(env.Get("prask_t_var").has_value());
  ASSERT_TRUE(env.Set("Prask_T_Var", "one"));
  EXPECT_EQ(env.Get("PRASK_T_VAR").value_or("?"), "one");
  // The entry keeps the spelling it was created with.
  ASSERT_TRUE(env.Set("PRASK_T_VAR", ""));
  // getenv itself compares case, so it shows which spelling is really stored: the second Set
  // changed the existing entry and added no PRASK_T_VAR beside it.
  ASSERT_NE(::getenv("Prask_T_Var"), nullptr);
  EXPECT_STREQ(::getenv("Prask_T_Var"), "");
  EXPECT_EQ(::getenv("PRASK_T_VAR"), nullptr);
  // An empty value is still a value. The "?" would appear only if the empty string had been taken
  // as a removal.
  EXPECT_EQ(env.Get("prask_t_var").value_or("?"), "");
  // An equals sign ends the name in an environment entry, so a name that holds one must be
  // refused.
  EXPECT_FALSE(env.Set("A=B", "x"));
  ::unsetenv("Prask_T_Var");
}

// GoogleTest builds the fixture anew for each test, so every test starts with its own scratch
// folder, while the file system is the one native object they share.
class PosixFiles : public ::testing::Test {
 protected:
  FileSystem& fs = *NativePlatform().fs;
  ScratchDir dir;
};

TEST_F(PosixFiles, FailuresCarryTheSystemText) {
  std::string missing = dir.File("missing");
  std::string data;
  EXPECT_EQ(fs.ReadAll(missing, &data).error, "No such file or directory");
  EXPECT_EQ(fs.Remove(missing).error, "No such file or directory");
  EXPECT_EQ(fs.Rename(missing, dir.File("x")).error, "No such file or directory");
  EXPECT_EQ(fs.Link(missing, dir.File("x")).error, "No such file or directory");
  EXPECT_EQ(fs.Copy(missing, dir.File("x")).error, "No such file or directory");
  std::unique_ptr<LineReader> reader;
  // The system lets a folder be opened for reading and fails only at the read, so OpenLines has to
  // notice the folder itself instead of handing out a reader.
  EXPECT_FALSE(fs.OpenLines(dir.path(), &reader).ok);
}

TEST_F(PosixFiles, LinkCopyRenameRemove) {
  dir.Write("a", "bytes\r\n");
  ::chmod(dir.File("a").c_str(), 0640);
  ASSERT_TRUE(fs.Link(dir.File("a"), dir.File("b")).ok);
  EXPECT_EQ(dir.Read("b"), "bytes\r\n");
  EXPECT_FALSE(fs.Link(dir.File("a"), dir.File("b")).ok);  // never replaces
  ASSERT_TRUE(fs.Copy(dir.File("a"), dir.File("c")).ok);
  struct stat st;
  ASSERT_EQ(::stat(dir.File("c").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries. The copy has to take over 0640
  // from its source, not a default mode.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Read("c"), "bytes\r\n");
  // Copy, like Link, refuses a target that exists.
  EXPECT_FALSE(fs.Copy(dir.File("a"), dir.File("c")).ok);
  ASSERT_TRUE(fs.Rename(dir.File("c"), dir.File("d")).ok);
  EXPECT_FALSE(dir.Exists("c"));
  ASSERT_TRUE(fs.Remove(dir.File("d")).ok);
  EXPECT_FALSE(fs.Exists(dir.File("d")));
  EXPECT_TRUE(fs.Exists(dir.path()));
  EXPECT_TRUE(fs.IsDirectory(dir.path()));
  EXPECT_FALSE(fs.IsDirectory(dir.File("a")));
  EXPECT_FALSE(fs.Exists(""));
}

// The link call of Linux does not follow a symbolic link by default; it would give the link itself
// a second name. Here the new name must belong to the file the link leads to.
TEST_F(PosixFiles, LinkFollowsASymbolicLink) {
  dir.Write("target", "old");
  ASSERT_EQ(::symlink("target", dir.File("link").c_str()), 0);
  ASSERT_TRUE(fs.Link(dir.File("link"), dir.File("hard")).ok);
  struct stat hard, target;
  // lstat looks at the new name itself. With stat, a second name for the symbolic link would be
  // followed to the target and pass unnoticed.
  ASSERT_EQ(::lstat(dir.File("hard").c_str(), &hard), 0);
  ASSERT_EQ(::stat(dir.File("target").c_str(), &target), 0);
  EXPECT_EQ(hard.st_ino, target.st_ino);
}

TEST_F(PosixFiles, ListsADirectory) {
  dir.Write("One.INI", "");
  dir.Write("two", "");
  std::vector<std::string> names;
  ASSERT_TRUE(fs.ListDirectory(dir.path(), &names).ok);
  // A folder is listed in no fixed order, so the names are sorted before they are compared. The
  // entries "." and ".." must not be among them.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"One.INI", "two"}));
}

TEST_F(PosixFiles, TemporaryFilesAreNewAndDistinct) {
  std::string first, second;
  ASSERT_TRUE(fs.CreateTempFile(dir.path(), &first).ok);
  // The trailing slash must make no difference. The name comes back without its folder, which is
  // why it can be given to Exists below as it is.
  ASSERT_TRUE(fs.CreateTempFile(dir.path() + "/", &second).ok);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find('/'), std::string::npos);
  EXPECT_TRUE(dir.Exists(first));
  EXPECT_TRUE(dir.Exists(second));
  std::string name;
  Status failed = fs.CreateTempFile(dir.File("no/such/dir"), &name);
  EXPECT_EQ(failed.error, "No such file or directory");
  // The name is filled in even when the file could not be created.
  EXPECT_FALSE(name.empty());
}

TEST_F(PosixFiles, ReplacementKeepsModeAndFollowsLinks) {
  dir.Write("real.ini", "old\r\n");
  ::chmod(dir.File("real.ini").c_str(), 0604);
  ASSERT_EQ(::symlink("real.ini", dir.File("link.ini").c_str()), 0);
  FileIdentity read;
  // The identity is taken before the replacement begins and handed to Commit, which gets with it
  // the file that the new content is based on.
  ASSERT_TRUE(fs.Identify(dir.File("link.ini"), &read).ok);
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(fs.BeginReplace(dir.File("link.ini"), &replacement).ok);
  ASSERT_TRUE(WriteLine(replacement->out(), "new").ok);
  // Until the commit, the old content stands.
  EXPECT_EQ(dir.Read("real.ini"), "old\r\n");
  ASSERT_TRUE(replacement->Commit(read).ok);
  // The object is destroyed before the folder is listed, so that the count of names below also
  // covers its cleanup.
  replacement.reset();
  EXPECT_EQ(dir.Read("real.ini"), "new\r\n");
  struct stat st;
  // lstat shows that link.ini is still a link: the new file took the place of real.ini, not of the
  // link that named it.
  ASSERT_EQ(::lstat(dir.File("link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(dir.File("real.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  std::vector<std::string> names;
  fs.ListDirectory(dir.path(), &names);
  EXPECT_EQ(names.size(), 2u) << "no temporary file left";
}

TEST_F(PosixFiles, AbandonedReplacementLeavesNothing) {
  dir.Write("a.ini", "old");
  {
    std::unique_ptr<Replacement> replacement;
    ASSERT_TRUE(fs.BeginReplace(dir.File("a.ini"), &replacement).ok);
    // There is no Commit, so the end of the block destroys the replacement and must take the
    // partial file with it.
    replacement->out().Write("partial");
  }
  EXPECT_EQ(dir.Read("a.ini"), "old");
  std::vector<std::string> names;
  fs.ListDirectory(dir.path(), &names);
  EXPECT_EQ(names, std::vector<std::string>{"a.ini"});
}

TEST_F(PosixFiles, WritesToAFullDeviceFail) {
  std::unique_ptr<OutputFile> out;
  if (!fs.Create("/dev/full", 0644, &out).ok) GTEST_SKIP() << "/dev/full not available";
  // Every write to /dev/full fails for want of space, but a buffering writer may notice it only at
  // the flush. So it is enough that one of the two calls reports it.
  Status first = out->Write(std::string(1 << 17, 'x'));
  Status flushed = out->Flush();
  EXPECT_FALSE(first.ok && flushed.ok);
  // A single byte could fit in a buffer and seem to succeed; it has to fail because of the earlier
  // error.
  EXPECT_EQ(out->Write("x").ok, false) << "the failure sticks";
}

// The walk of a name, part by part: where it leads, as the system would
// lead there; the rule for links in sticky folders is shown by the runs of
// the binary as root (tests/e2e/shared_folder_test.cc).
TEST_F(PosixFiles, ANameIsWalkedAsTheSystemWalksIt) {
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
  dir.Write("sub/file", "x");
  ASSERT_EQ(::symlink("file", dir.File("sub/near").c_str()), 0);
  ASSERT_EQ(::symlink("sub/near", dir.File("chain").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("sub").c_str(), dir.File("absolute").c_str()), 0);
  ASSERT_EQ(::symlink("loop", dir.File("loop").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.File("dangling").c_str()), 0);
  struct stat file;
  ASSERT_EQ(::stat(dir.File("sub/file").c_str(), &file), 0);
  const std::string sub = dir.File("sub");
  struct Case {
    std::string path;
    LastPart last;
    std::string leaf;  // "" : the walk fails with `error`
    // The folder is the path as walked, not a shortened one: "." and doubled slashes vanish, but
    // "sub/../sub" stays. For "chain" the walk goes by "sub/near" to "file", so the folder is that
    // of the last link's target. A missing last part is no error, a missing folder before it is.
    std::string folder;
    std::string error;
  } cases[] = {
      {dir.File("sub/file"), LastPart::kFollow, "file", sub, ""},
      {dir.path() + "/./sub//file", LastPart::kFollow, "file", sub, ""},
      {dir.File("sub/../sub/file"), LastPart::kFollow, "file", dir.File("sub/../sub"), ""},
      {dir.File("chain"), LastPart::kFollow, "file", sub, ""},
      {dir.File("chain"), LastPart::kAsIs, "chain", dir.path(), ""},
      {dir.File("absolute/near"), LastPart::kFollow, "file", sub, ""},
      {dir.File("dangling"), LastPart::kFollow, "nowhere", dir.path(), ""},
      {dir.File("sub/missing"), LastPart::kFollow, "missing", sub, ""},
      {dir.File("missing/file"), LastPart::kFollow, "", "", "No such file or directory"},
      {dir.File("sub/file/more"), LastPart::kFollow, "", "", "Not a directory"},
      {dir.File("loop"), LastPart::kFollow, "", "", "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.last == LastPart::kAsIs ? " as it is" : ""));
    ReachedName reached;
    Status status = ReachName(c.path, c.last, &reached);
    if (c.leaf.empty()) {
      EXPECT_EQ(status.error, c.error);
      continue;
    }
    ASSERT_TRUE(status.ok) << status.error;
    EXPECT_EQ(reached.leaf(), c.leaf);
    EXPECT_EQ(reached.folder(), c.folder);
    // The other leaves are a link taken as it is or names that do not exist, so only "file" has an
    // inode to compare.
    if (c.leaf == "file") {
      struct stat st;
      // The leaf is looked up from the open folder without following links, which proves that the
      // walk has resolved them all.
      ASSERT_EQ(::fstatat(reached.dir(), reached.leaf().c_str(), &st, AT_SYMLINK_NOFOLLOW), 0);
      EXPECT_EQ(st.st_ino, file.st_ino) << "it leads to the file the system reaches";
    }
  }
}

TEST_F(PosixFiles, CreateEmptiesAnExistingFile) {
  dir.Write("log", "old content");
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(fs.Create(dir.File("log"), 0644, &out).ok);
  ASSERT_TRUE(out->Write("x").ok);
  // Closing comes before the read so that buffered bytes are in the file. Without the emptying,
  // the shorter new text would leave "xld content".
  ASSERT_TRUE(out->Close().ok);
  EXPECT_EQ(dir.Read("log"), "x");
}

}  // namespace
}  // namespace prask
