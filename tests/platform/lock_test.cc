// The edit lock of a file on the real POSIX layer: it is the lock of the
// name, which stays when a replacement renames a new file over it.
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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
      ::_exit(NativePlatform().fs->LockForEdit(path, nullptr, &lock).ok && lock != nullptr ? 0 : 1);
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

TEST(EditLock, TheLockOfTheNameHoldsAcrossAReplacement) {
  ScratchDir dir;
  FileSystem& fs = *NativePlatform().fs;
  const std::string path = dir.File("G.GRP");
  dir.Write("G.GRP", "old");
  Locker before(path);
  Locker after(path);
  ASSERT_GT(before.pid(), 0);
  ASSERT_GT(after.pid(), 0);
  std::unique_ptr<FileLock> lock;
  ASSERT_TRUE(fs.LockForEdit(path, nullptr, &lock).ok);
  ASSERT_NE(lock, nullptr);
  before.Go();
  ASSERT_TRUE(WaitForLockWait(before.pid())) << "the first waiter did not wait for the lock";

  // The edit writes its result back; a newcomer must still wait for the
  // edit that holds the lock, not lock the new file beside it.
  FileIdentity read;
  ASSERT_TRUE(fs.Identify(path, &read).ok);
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(fs.BeginReplace(path, &replacement).ok);
  ASSERT_TRUE(replacement->out().Write("new").ok);
  ASSERT_TRUE(replacement->Commit(read).ok);
  after.Go();
  EXPECT_TRUE(WaitForLockWait(after.pid())) << "the newcomer went on beside the edit that holds the lock";

  lock.reset();
  EXPECT_EQ(EndOf(before.pid()), 0);
  EXPECT_EQ(EndOf(after.pid()), 0);
}

// A second holder in the same process waits too: each lock belongs to its
// own open lock file, not to the process.
TEST(RewriteLock, ALongWaitIsToldOnceWhileTheWaiterStillWaits) {
  ScratchDir dir;
  FileSystem& fs = *NativePlatform().fs;
  dir.Write("W.INI", "");
  std::unique_ptr<FileLock> held;
  ASSERT_TRUE(fs.LockForRewrite(dir.File("W.INI"), nullptr, &held).ok);
  std::mutex mutex;
  std::condition_variable told_cv;
  int told = 0;
  bool granted = false;
  std::string folder;
  std::thread waiter([&] {
    std::unique_ptr<FileLock> lock;
    const LockWaitNotice notice = [&](const std::string& name) {
      std::lock_guard<std::mutex> guard(mutex);
      ++told;
      folder = name;
      told_cv.notify_all();
    };
    const bool ok = fs.LockForRewrite(dir.File("W.INI"), notice, &lock).ok && lock != nullptr;
    std::lock_guard<std::mutex> guard(mutex);
    granted = ok;
  });
  {
    std::unique_lock<std::mutex> guard(mutex);
    EXPECT_TRUE(told_cv.wait_for(guard, kHangGuard, [&] { return told > 0; })) << "the wait was never told";
    EXPECT_FALSE(granted) << "told only while it waits";
  }
  held.reset();
  waiter.join();
  EXPECT_TRUE(granted);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(folder, dir.path());
}

TEST(EditLock, AMissingFileGivesNoLock) {
  ScratchDir dir;
  std::unique_ptr<FileLock> lock;
  Status status = NativePlatform().fs->LockForEdit(dir.File("none"), nullptr, &lock);
  EXPECT_EQ(status.error, "No such file or directory");
  EXPECT_EQ(lock, nullptr);
}

}  // namespace
}  // namespace prask
