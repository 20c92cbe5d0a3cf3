// Writing a file on a thread of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace prask {

class BackgroundSync;

// Hands a file's bytes to the system on a thread of its own, so that the
// time the system takes to put them in its cache (and to find room for them
// on disk) is not spent by the program that makes them. The bytes are
// copied into blocks, which the thread writes in order; at most kMaxBlocks
// are filled or queued at once, so memory stays flat whatever the size of
// the file: a writer that gets ahead waits for a block to be free.
//
// When no thread can be had, every block is written by the caller as it
// fills. The descriptor stays the caller's and must stay open until
// Finish() or the destructor has returned.
class BackgroundWriter {
 public:
  static constexpr size_t kBlockSize = size_t{1} << 18;
  static constexpr size_t kMaxBlocks = 4;

  // `sync`, when not null, hears of every block written
  // (BackgroundSync::Written, with the bytes written so far, counted from
  // `written_before`).
  BackgroundWriter(int fd, BackgroundSync* sync, size_t written_before);
  ~BackgroundWriter() { Finish(); }
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Queues `data` to be written after everything queued before. Returns the
  // first failure of a write so far; once one failed, nothing more is
  // written.
  Status Write(std::string_view data);

  // Queues the bytes of *block as Write does, without copying them: the
  // block itself is queued, and *block gets empty room of its own (at most
  // kMaxBlocks blocks are held, counting the caller's).
  Status Hand(ByteBlock* block);

  // Waits until everything queued is written; returns the first failure.
  Status Drain();

  // Drain, then stops the thread; later writes are written by the caller.
  Status Finish();

 private:
  using Block = ByteBlock;

  void Run();
  // Hands the block being filled to the thread (or writes it, without one).
  void Queue(std::unique_lock<std::mutex>& lock);
  // Queues *block, with `lock` held, and puts room to fill next in its place.
  void QueueBlock(std::unique_lock<std::mutex>& lock, Block* block);
  static Block NewBlock();
  // Writes `block` and tells `sync_`.
  Status WriteBlock(const Block& block);
  // Keeps the first failure, with `mutex_` held.
  void Fail(const Status& status);
  void StartThread();

  const int fd_;
  BackgroundSync* const sync_;
  std::mutex mutex_;
  std::condition_variable wake_;   // the thread: a block is queued, or stop
  std::condition_variable freed_;  // the caller: a block was written
  std::thread thread_;
  bool thread_runs_ = false;
  bool stopping_ = false;
  bool writing_ = false;      // the thread writes a block now
  std::deque<Block> queued_;  // full blocks, oldest first
  std::vector<Block> free_;   // blocks written, to be filled again
  size_t blocks_ = 0;         // blocks that exist: filled, queued, written or free
  Block filling_;             // the caller's; not shared
  size_t written_;            // bytes of the file written (for sync_)
  Status error_;
  std::atomic<bool> failed_{false};  // error_ holds a failure: Write need not lock to know
};

}  // namespace prask
