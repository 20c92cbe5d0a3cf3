/*
 * Written() records how far the file has grown and wakes the thread once enough is unflushed;
 * Run() flushes with the mutex released, so the writer can go on meanwhile. Finish() joins the
 * thread before it reads the error, so a flush under way is counted.
 */
#include "platform/posix_sync.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/posix_interrupts.h"

namespace prask {

void BackgroundSync::Written(size_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (finished_) return;
  written_ = bytes;
  if (written_ - flushed_ < kStep) return;
  if (!started_) {
    started_ = true;
    try {
      const InterruptionsBlocked blocked;
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // the flush at the end does all the work
    }
    if (!thread_.joinable()) return;
  }
  lock.unlock();
  wake_.notify_one();
}

void BackgroundSync::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return finished_ || written_ - flushed_ >= kStep; });
    if (finished_) return;
    // Bytes that arrive during the flush may not be covered by it. If 8 MB grow to 20 MB
    // meanwhile, flushed_ becomes 8 MB, and the 12 MB left start another flush at once.
    const size_t target = written_;
    lock.unlock();
    const int result = ::fdatasync(fd_);
    const int err = errno;
    lock.lock();
    ++flush_count_;
    if (result != 0) {
      error_ = Status::FromErrno(err);
      return;
    }
    flushed_ = target;
  }
}

Status BackgroundSync::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

int BackgroundSync::flushes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flush_count_;
}

}  // namespace prask
