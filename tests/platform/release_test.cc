// Freeing the blocks of a large removed file in a process of its own.
#include "platform/posix_release.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "gtest/gtest.h"
#include "platform/platform.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

// Watches one file for the moment the file system lets its content go,
// which is when its last name and its last reference are both gone.
class FreedWatch {
 public:
  explicit FreedWatch(const std::string& path) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0) watching_ = ::inotify_add_watch(fd_, path.c_str(), IN_DELETE_SELF) >= 0;
  }
  ~FreedWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool watching() const { return watching_; }

  // Whether the file was freed within `wait_ms`.
  bool Freed(int wait_ms) {
    struct pollfd ready = {fd_, POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) <= 0) return false;
    alignas(struct inotify_event) char events[4096];
    const ssize_t got = ::read(fd_, events, sizeof events);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
      if (event->mask & IN_DELETE_SELF) return true;
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
    return false;
  }

 private:
  int fd_;
  bool watching_ = false;
};

// Long enough for a process to start on a CI machine with every core busy.
constexpr int kPatienceMs = 60 * 1000;

bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(ReleaseAside, TheFileIsFreedOnlyOnceHandedOverAndNothingIsLeftHere) {
  ScratchDir dir;
  dir.Write("OLD.INI", std::string(1 << 16, 'x'));
  const std::string path = dir.File("OLD.INI");
  const int held = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  ASSERT_GE(held, 0);
  FreedWatch watch(path);
  ASSERT_TRUE(watch.watching());
  ASSERT_EQ(::unlink(path.c_str()), 0);
  EXPECT_FALSE(watch.Freed(0)) << "a descriptor still held it";

  ReleaseAside(held);
  EXPECT_EQ(::fcntl(held, F_GETFD), -1) << "the descriptor stays open here";
  EXPECT_TRUE(watch.Freed(kPatienceMs));
  EXPECT_TRUE(NoChildLeft());
}

TEST(ReleaseAside, RemovingALargeFileRemovesItsNameAtOnceAndFreesItAside) {
  ScratchDir dir;
  // From 8 MB on; sparse, so the test writes next to nothing.
  const std::string path = dir.File("WIN.INI");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{16} << 20), 0);
  ::close(fd);
  FreedWatch watch(path);
  ASSERT_TRUE(watch.watching());

  ASSERT_TRUE(NativePlatform().fs->Remove(path).ok);
  EXPECT_FALSE(dir.Exists("WIN.INI"));
  EXPECT_TRUE(watch.Freed(kPatienceMs));
  EXPECT_TRUE(NoChildLeft());
}

}  // namespace
}  // namespace prask
