#include "platform/posix_interrupts.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace prask {
namespace {

// More than a run ever has at once: a temporary file, a backup, and the
// temporary GRI file of a GRP edit with its backup.
constexpr int kSlots = 16;

enum SlotState : int { kFree, kFilling, kMarked, kRemoving };

struct Slot {
  std::atomic<int> state{kFree};
  int dir = -1;
  char leaf[NAME_MAX + 1] = {};
};

Slot slots[kSlots];

const int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

void OnInterruption(int signal_number) {
  const int saved = errno;
  for (Slot& slot : slots) {
    int marked = kMarked;
    if (slot.state.compare_exchange_strong(marked, kRemoving)) ::unlinkat(slot.dir, slot.leaf, 0);
  }
  // Ends by the same signal: blocked while this handler runs, it is
  // delivered, with its default action, once the handler returns.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(signal_number, &fallback, nullptr);
  ::raise(signal_number);
  errno = saved;
}

void InstallHandlers() {
  for (int signal_number : kInterruptions) {
    struct sigaction now = {};
    if (::sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    struct sigaction handler = {};
    handler.sa_handler = OnInterruption;
    sigemptyset(&handler.sa_mask);
    for (int other : kInterruptions) sigaddset(&handler.sa_mask, other);
    ::sigaction(signal_number, &handler, nullptr);
  }
}

sigset_t InterruptionSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kInterruptions) sigaddset(&set, signal_number);
  return set;
}

class InterruptionMark : public RemovalMark {
 public:
  InterruptionMark(Slot* slot, int dir) : slot_(slot), dir_(dir) {}
  ~InterruptionMark() override {
    int marked = kMarked;
    // A slot the handler is removing stays its own: the process ends.
    if (slot_->state.compare_exchange_strong(marked, kFilling)) {
      slot_->dir = -1;
      slot_->state.store(kFree);
      ::close(dir_);
    }
  }

 private:
  Slot* slot_;
  int dir_;
};

}  // namespace

std::unique_ptr<RemovalMark> MarkForInterruption(int dir, const std::string& leaf) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  if (leaf.empty() || leaf.size() > NAME_MAX) return nullptr;
  for (Slot& slot : slots) {
    int free = kFree;
    if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
    const int own = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
      slot.state.store(kFree);
      return nullptr;
    }
    slot.dir = own;
    std::memcpy(slot.leaf, leaf.c_str(), leaf.size() + 1);
    slot.state.store(kMarked);
    return std::make_unique<InterruptionMark>(&slot, own);
  }
  return nullptr;
}

InterruptionsBlocked::InterruptionsBlocked() {
  const sigset_t interruptions = InterruptionSet();
  ::pthread_sigmask(SIG_BLOCK, &interruptions, &before_);
}

InterruptionsBlocked::~InterruptionsBlocked() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void LeaveInterruptionsToTheSystem() {
  for (int signal_number : kInterruptions) {
    struct sigaction now = {};
    if (::sigaction(signal_number, nullptr, &now) != 0 || now.sa_handler != OnInterruption) continue;
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(signal_number, &plain, nullptr);
  }
}

}  // namespace prask
