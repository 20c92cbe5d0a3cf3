// Waiting for a lock that another run holds, with word of a long wait.
#pragma once

#include <functional>

#include "platform/platform.h"

namespace prask {

// How long a lock is awaited before the wait is told of.
constexpr int kLockWaitNoticeMs = 1000;

// Runs `wait`, a call that blocks until a lock is granted (or fails), on
// the calling thread, so that whoever looks at the process sees it wait
// for the lock. When it has not returned within kLockWaitNoticeMs, `notice`
// is called once, from another thread, while `wait` still blocks; it has
// returned before this does. A null `notice` is never called. Returns what
// `wait` returned.
Status WaitTellingOfDelay(const std::function<Status()>& wait, const std::function<void()>& notice);

}  // namespace prask
