// A replacement on the real POSIX layer keeps who owns the file.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "gtest/gtest.h"
#include "platform/platform.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

// Replaces a file that belongs to another user through the real file system, then checks its
// owner, group, permission bits and text.
TEST(Replacement, KeepsTheOwnerAndGroupOfTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  ScratchDir dir;
  const std::string path = dir.File("user.ini");
  dir.Write("user.ini", "old\r\n");
  // Neither id is root's 0, so a new file left with the ids of the root process would fail the
  // checks below.
  const uid_t owner = 4321;
  const gid_t group = 8765;
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(PosixPlatform().fs->BeginReplace(path, &replacement).ok);
  ASSERT_TRUE(WriteLine(replacement->out(), "new").ok);
  ASSERT_TRUE(replacement->Commit().ok);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // WriteLine was given no line ending; the CR LF is added on the way out.
  EXPECT_EQ(dir.Read("user.ini"), "new\r\n");
}

}  // namespace
}  // namespace prask
