// Flushing a file to disk while it is still being written.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace prask {

// Keeps a file that is being written on its way to the disk: a thread of
// its own flushes the file (fdatasync) whenever `kStep` more bytes were
// written since its last flush. The flush that must precede the file's
// use then finds only the last few MB still to send, instead of the whole
// file, and the disk works while the program makes the rest.
//
// The thread starts with the first `kStep` bytes, so a small file never
// costs one. When no thread can be had the file is simply flushed at the
// end. The descriptor stays the caller's and must stay open until
// Finish() or the destructor has returned.
class BackgroundSync {
 public:
  static constexpr size_t kStep = size_t{8} << 20;

  explicit BackgroundSync(int fd) : fd_(fd) {}
  ~BackgroundSync() { Finish(); }
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;

  // The file now holds `bytes` bytes. Does not wait for the disk.
  void Written(size_t bytes);

  // Waits for the flush under way, if any, and stops the thread; later
  // calls of Written() do nothing. Returns the first failure of a flush:
  // the system forgets a failed write once it has reported it, so a flush
  // after it could succeed although data was lost.
  Status Finish();

  // How many flushes the thread has done so far.
  int flushes() const;

 private:
  void Run();

  const int fd_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  size_t written_ = 0;    // bytes the writer has handed to the file
  size_t flushed_ = 0;    // of these, on disk by the thread's last flush
  bool started_ = false;  // a thread was tried
  bool finished_ = false;
  int flush_count_ = 0;
  Status error_;
};

}  // namespace prask
