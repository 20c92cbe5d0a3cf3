// A replacement on the real POSIX layer: who owns the file, and files large
// enough to be flushed to disk while they are written.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/platform.h"
#include "platform/posix_sync.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

TEST(Replacement, KeepsTheOwnerAndGroupOfTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  ScratchDir dir;
  const std::string path = dir.File("user.ini");
  dir.Write("user.ini", "old\r\n");
  // Owner and group differ from each other and from root, so neither a mix-up of the two nor a
  // file left with its creator's ids could pass.
  const uid_t owner = 4321;
  const gid_t group = 8765;
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  FileIdentity read;
  ASSERT_TRUE(NativePlatform().fs->Identify(path, &read).ok);
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(NativePlatform().fs->BeginReplace(path, &replacement).ok);
  ASSERT_TRUE(WriteLine(replacement->out(), "new").ok);
  ASSERT_TRUE(replacement->Commit(read).ok);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  // The wider mask also covers the set-id and sticky bits, which must stay clear.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Read("user.ini"), "new\r\n");
}

// Lines until a little over three background flush steps.
std::string ManyLines() {
  std::string text;
  // The size is checked before each line is added, so the text passes the limit by less than one
  // line. The lines all differ (i = 2 gives "key2=value 14"), so a lost or swapped piece shows.
  for (int i = 0; text.size() < 3 * BackgroundSync::kStep + 12345; ++i) {
    text += "key" + std::to_string(i) + "=value " + std::to_string(i * 7) + "\r\n";
  }
  return text;
}

// A failed ASSERT leaves only this helper, not the test that called it. The last piece may be
// shorter than 4000 bytes, as substr stops at the end.
void WriteInPieces(OutputFile& out, const std::string& text) {
  for (size_t at = 0; at < text.size(); at += 4000) {
    ASSERT_TRUE(out.Write(std::string_view(text).substr(at, 4000)).ok);
  }
}

TEST(Replacement, ALargeFileArrivesWhole) {
  ScratchDir dir;
  dir.Write("big.ini", "old\r\n");
  const std::string text = ManyLines();
  FileIdentity read;
  ASSERT_TRUE(NativePlatform().fs->Identify(dir.File("big.ini"), &read).ok);
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(NativePlatform().fs->BeginReplace(dir.File("big.ini"), &replacement).ok);
  WriteInPieces(replacement->out(), text);
  ASSERT_TRUE(replacement->Commit(read).ok);
  replacement.reset();
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both large texts on a failure.
  EXPECT_TRUE(dir.Read("big.ini") == text);
  std::vector<std::string> names;
  ASSERT_TRUE(NativePlatform().fs->ListDirectory(dir.path(), &names).ok);
  EXPECT_EQ(names, std::vector<std::string>{"big.ini"});
}

TEST(Replacement, ALargeFileGivenUpLeavesTheOldOne) {
  ScratchDir dir;
  dir.Write("big.ini", "old\r\n");
  {
    std::unique_ptr<Replacement> replacement;
    ASSERT_TRUE(NativePlatform().fs->BeginReplace(dir.File("big.ini"), &replacement).ok);
    // More than three flush steps are written and then dropped without a Commit, so giving up must
    // also work after background flushing has had cause to start.
    WriteInPieces(replacement->out(), ManyLines());
  }
  EXPECT_EQ(dir.Read("big.ini"), "old\r\n");
  std::vector<std::string> names;
  ASSERT_TRUE(NativePlatform().fs->ListDirectory(dir.path(), &names).ok);
  EXPECT_EQ(names, std::vector<std::string>{"big.ini"});
}

}  // namespace
}  // namespace prask
