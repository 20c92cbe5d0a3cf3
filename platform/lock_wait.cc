#include "platform/lock_wait.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include "platform/posix_interrupts.h"
#endif

namespace prask {

Status WaitTellingOfDelay(const std::function<Status()>& wait, const std::function<void()>& notice) {
  if (!notice) return wait();
  std::mutex mutex;
  std::condition_variable granted;
  bool done = false;
  std::thread teller;
  {
#ifndef _WIN32
    const InterruptionsBlocked blocked;
#endif
    try {
      teller = std::thread([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The notice is given under the mutex: the waiter, once granted,
        // goes on only after it, so that the two never speak at once.
        if (!granted.wait_for(lock, std::chrono::milliseconds(kLockWaitNoticeMs), [&] { return done; })) notice();
      });
    } catch (const std::system_error&) {
      // Without a thread the wait goes on untold.
    }
  }
  Status status = wait();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  granted.notify_one();
  if (teller.joinable()) teller.join();
  return status;
}

}  // namespace prask
