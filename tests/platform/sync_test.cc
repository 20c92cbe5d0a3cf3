// Flushing a file in the background while it is written.
#include "platform/posix_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

// Waits until the thread has flushed at least once; gives up after a
// minute so that a thread that never runs fails the test instead of
// hanging it.
bool AwaitFlush(const BackgroundSync& sync) {
  for (int i = 0; i < 6000 && sync.flushes() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return sync.flushes() > 0;
}

TEST(BackgroundSync, FlushesAFileOnceItHasGrownByAStep) {
  ScratchDir dir;
  const int fd = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  const std::string block(1 << 20, 'x');
  BackgroundSync sync(fd);
  for (size_t written = 0; written < BackgroundSync::kStep;) {
    ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    written += block.size();
    sync.Written(written);
  }
  ASSERT_TRUE(AwaitFlush(sync));
  EXPECT_TRUE(sync.Finish().ok);
  ::close(fd);
}

TEST(BackgroundSync, ASmallFileIsLeftToTheLastFlush) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);  // a flush of a pipe fails, so a flush would show
  {
    BackgroundSync sync(pipe_fds[1]);
    sync.Written(BackgroundSync::kStep - 1);
    EXPECT_TRUE(sync.Finish().ok);
    sync.Written(4 * BackgroundSync::kStep);  // after Finish: nothing starts
    EXPECT_EQ(sync.flushes(), 0);
  }
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

TEST(BackgroundSync, AFailedFlushIsReportedAtTheEnd) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  BackgroundSync sync(pipe_fds[1]);
  sync.Written(BackgroundSync::kStep);
  ASSERT_TRUE(AwaitFlush(sync));
  sync.Written(3 * BackgroundSync::kStep);  // the thread has stopped: no second try
  const Status status = sync.Finish();
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.error, "Invalid argument");
  EXPECT_EQ(sync.flushes(), 1);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

}  // namespace
}  // namespace prask
