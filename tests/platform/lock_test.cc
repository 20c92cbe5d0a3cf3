// The edit lock of a file on the real POSIX layer: it follows the file that
// stands under the name when a replacement renames a new one over it.
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "gtest/gtest.h"
#include "platform/platform.h"
#include "tests/testing/fakes.h"
#include "tests/testing/processes.h"

namespace prask {
namespace {

// A process that takes the edit lock of `path` once Go is called, then ends
// (status 0; 1 when the lock cannot be had). It is forked before the test
// takes any lock: a child forked later would share the test's locks.
class Locker {
 public:
  explicit Locker(const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[1]);
      char go;
      if (::read(fds[0], &go, 1) != 1) ::_exit(2);
      std::unique_ptr<FileLock> lock;
      ::_exit(NativePlatform().fs->LockForEdit(path, &lock).ok && lock != nullptr ? 0 : 1);
    }
    ::close(fds[0]);
    go_fd_ = fds[1];
  }
  ~Locker() {
    if (go_fd_ >= 0) ::close(go_fd_);
  }
  void Go() { EXPECT_EQ(::write(go_fd_, "g", 1), 1); }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int go_fd_ = -1;
};

int EndOf(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(EditLock, AWaiterLocksTheFileThatReplacedTheOneItWaitedFor) {
  ScratchDir dir;
  FileSystem& fs = *NativePlatform().fs;
  const std::string path = dir.File("G.GRP");
  dir.Write("G.GRP", "old");
  Locker locker(path);
  const pid_t waiter = locker.pid();
  ASSERT_GT(waiter, 0);
  std::unique_ptr<FileLock> old_lock;
  ASSERT_TRUE(fs.LockForEdit(path, &old_lock).ok);
  ASSERT_NE(old_lock, nullptr);
  locker.Go();
  ASSERT_TRUE(WaitForLockWait(waiter)) << "the waiter did not wait for the lock";

  // The edit writes its result back, and a newcomer locks the new file
  // before the first edit lets go of the old one.
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(fs.BeginReplace(path, &replacement).ok);
  ASSERT_TRUE(replacement->out().Write("new").ok);
  ASSERT_TRUE(replacement->Commit().ok);
  std::unique_ptr<FileLock> new_lock;
  ASSERT_TRUE(fs.LockForEdit(path, &new_lock).ok);
  const long sleeps = VoluntarySleeps(waiter);
  old_lock.reset();
  // Woken by the release, the waiter must sleep again, now on the new file.
  EXPECT_TRUE(WaitForLockWait(waiter, sleeps)) << "the waiter went on with the lock of the replaced file";

  new_lock.reset();
  EXPECT_EQ(EndOf(waiter), 0);
}

TEST(EditLock, AMissingFileGivesNoLock) {
  ScratchDir dir;
  std::unique_ptr<FileLock> lock;
  Status status = NativePlatform().fs->LockForEdit(dir.File("none"), &lock);
  EXPECT_EQ(status.error, "No such file or directory");
  EXPECT_EQ(lock, nullptr);
}

}  // namespace
}  // namespace prask
