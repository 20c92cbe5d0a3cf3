/*
 * Bytes gather in filling_, which moves to queued_ when full; the thread writes it and returns it
 * through free_ to be filled again. The mutex guards the queues and the error but is released
 * during the write itself, so the caller can queue more meanwhile. Without a thread, QueueBlock
 * writes the block on the spot.
 */
#include "platform/posix_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/posix_interrupts.h"
#include "platform/posix_sync.h"

namespace prask {

BackgroundWriter::BackgroundWriter(int fd, BackgroundSync* sync, size_t written_before)
    : fd_(fd), sync_(sync), blocks_(1), filling_(NewBlock()), written_(written_before) {
  StartThread();
}

BackgroundWriter::Block BackgroundWriter::NewBlock() {
  Block block;
  block.bytes.reset(new char[kBlockSize]);
  block.capacity = kBlockSize;
  return block;
}

void BackgroundWriter::StartThread() {
  try {
    const InterruptionsBlocked blocked;
    thread_ = std::thread([this] { Run(); });
    thread_runs_ = true;
  } catch (const std::system_error&) {
    // The caller writes each block itself.
  }
}

Status BackgroundWriter::Write(std::string_view data) {
  while (!data.empty()) {
    if (filling_.capacity == 0) filling_ = NewBlock();
    // With 200000 of 262144 bytes filled, 100000 new ones are split: 62144 complete this block,
    // which is queued, and 37856 start the next.
    const size_t count = std::min(filling_.capacity - filling_.size, data.size());
    std::memcpy(filling_.bytes.get() + filling_.size, data.data(), count);
    filling_.size += count;
    data.remove_prefix(count);
    if (filling_.size == filling_.capacity) {
      std::unique_lock<std::mutex> lock(mutex_);
      Queue(lock);
    }
  }
  if (!failed_.load(std::memory_order_acquire)) return Status::Ok();
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

Status BackgroundWriter::Hand(ByteBlock* block) {
  std::unique_lock<std::mutex> lock(mutex_);
  // What was written before goes first.
  if (filling_.size > 0) Queue(lock);
  if (block->size > 0) QueueBlock(lock, block);
  block->size = 0;
  return error_;
}

Status BackgroundWriter::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (filling_.size > 0) Queue(lock);
  // An empty queue is not enough: the thread takes a block out before writing it, so writing_ must
  // be false too.
  if (thread_runs_) freed_.wait(lock, [this] { return queued_.empty() && !writing_; });
  return error_;
}

Status BackgroundWriter::Finish() {
  Status status = Drain();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  thread_runs_ = false;
  return status;
}

// Called with `lock` held; returns with it held.
void BackgroundWriter::Queue(std::unique_lock<std::mutex>& lock) { QueueBlock(lock, &filling_); }

void BackgroundWriter::QueueBlock(std::unique_lock<std::mutex>& lock, Block* block) {
  // After a failure the bytes are dropped but the block keeps its room, so callers can go on
  // filling it.
  if (!error_.ok) {
    block->size = 0;  // nothing more is written
    return;
  }
  if (!thread_runs_) {
    lock.unlock();
    Status status = WriteBlock(*block);
    lock.lock();
    if (!status.ok) Fail(status);
    block->size = 0;
    return;
  }
  // Room to fill next: a block the thread has written, or a new one while
  // there are fewer than the bound.
  freed_.wait(lock, [this] { return !free_.empty() || blocks_ < kMaxBlocks || !error_.ok; });
  if (!error_.ok) {
    block->size = 0;
    return;
  }
  queued_.push_back(std::move(*block));
  if (!free_.empty()) {
    *block = std::move(free_.back());
    free_.pop_back();
  } else {
    *block = NewBlock();
    ++blocks_;
  }
  block->size = 0;
  wake_.notify_one();
}

void BackgroundWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    // A stop is obeyed only once the queue is empty, so blocks queued before it are still handled.
    if (queued_.empty()) return;
    Block block = std::move(queued_.front());
    queued_.pop_front();
    writing_ = true;
    // After a failure, queued blocks are passed to free_ unwritten, so that a caller waiting for
    // room or in Drain() is still woken.
    const bool failed = !error_.ok;
    lock.unlock();
    const Status status = failed ? Status::Ok() : WriteBlock(block);
    lock.lock();
    writing_ = false;
    if (!status.ok && error_.ok) Fail(status);
    block.size = 0;
    free_.push_back(std::move(block));
    freed_.notify_all();
  }
}

void BackgroundWriter::Fail(const Status& status) {
  error_ = status;
  failed_.store(true, std::memory_order_release);
}

Status BackgroundWriter::WriteBlock(const Block& block) {
  const char* data = block.bytes.get();
  size_t size = block.size;
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::FromErrno(errno);
    }
    // The system may take only part of a block; the loop goes on with the rest.
    data += n;
    size -= static_cast<size_t>(n);
  }
  written_ += block.size;
  if (sync_ != nullptr) sync_->Written(written_);
  return Status::Ok();
}

}  // namespace prask
