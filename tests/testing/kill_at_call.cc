// A library that a test preloads (LD_PRELOAD) into a run of prask to end it
// with SIGKILL at a chosen system call, so that a crash proof hits exactly
// the moment it means, however loaded the machine is. It stands in front of
// the C library's write, fsync, fdatasync, link, linkat, rename, renameat,
// unlink and unlinkat and counts their calls, over all threads.
//
// PRASK_KILL_AT=CALL:N        the run is killed just before its N-th (from 1)
//                             call of CALL (link stands for link and linkat,
//                             rename for rename and renameat, unlink for
//                             unlink and unlinkat)
// PRASK_KILL_AT=CALL:N:after  ... just after that call has returned
// PRASK_KILL_TALLY=PATH       a run that ends normally writes its counts to
//                             PATH, one "CALL COUNT" line per call
// PRASK_STOP_AT=...           as PRASK_KILL_AT, but the run stops (SIGSTOP)
//                             there instead, and goes on when continued
// PRASK_FAIL_AT=CALL:N        the N-th call of CALL is not made: it fails
//                             with EIO (an input/output error of the disk)
//
// Built without the sanitizers: it only counts and forwards, and a sanitizer
// runtime of its own would have to come first in the process.
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

enum Call { kWrite, kFsync, kFdatasync, kLink, kRename, kUnlink, kCallCount };
const char* const kCallNames[kCallCount] = {"write", "fsync", "fdatasync", "link", "rename", "unlink"};

std::atomic<long> counts[kCallCount];
int kill_call = -1;
long kill_nth = 0;
bool kill_after = false;
bool stop_instead = false;
bool fail_instead = false;
const char* tally_path = nullptr;

void KillNow() {
  if (stop_instead) {
    ::kill(::getpid(), SIGSTOP);
    return;
  }
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();
}

// Counts one call of `call`; kills (or stops) the run when it is the
// chosen one and that comes before the call. Returns what is to happen
// once the call has returned.
enum class After { kNothing, kKill, kFail };
After Count(Call call) {
  const long nth = counts[call].fetch_add(1) + 1;
  if (call != kill_call || nth != kill_nth) return After::kNothing;
  if (fail_instead) return After::kFail;
  if (!kill_after) {
    KillNow();
    return After::kNothing;
  }
  return After::kKill;
}

// True when the call just counted is to fail instead of being made.
bool FailsNow(After after) {
  if (after != After::kFail) return false;
  errno = EIO;
  return true;
}

void Done(After after) {
  if (after == After::kKill) KillNow();
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void ReadSettings() {
  tally_path = ::getenv("PRASK_KILL_TALLY");
  const char* at = ::getenv("PRASK_KILL_AT");
  if (at == nullptr) {
    at = ::getenv("PRASK_STOP_AT");
    stop_instead = true;
  }
  if (at == nullptr) {
    at = ::getenv("PRASK_FAIL_AT");
    stop_instead = false;
    fail_instead = true;
  }
  if (at == nullptr) return;
  for (int call = 0; call < kCallCount; ++call) {
    const size_t length = ::strlen(kCallNames[call]);
    if (::strncmp(at, kCallNames[call], length) == 0 && at[length] == ':') {
      char* end = nullptr;
      kill_nth = ::strtol(at + length + 1, &end, 10);
      kill_after = ::strcmp(end, ":after") == 0;
      kill_call = call;
    }
  }
  if (kill_call < 0 || kill_nth <= 0) {
    ::fprintf(stderr, "kill_at_call: cannot read PRASK_KILL_AT=%s\n", at);
    ::_exit(125);
  }
}

__attribute__((destructor)) void WriteTally() {
  if (tally_path == nullptr) return;
  FILE* out = ::fopen(tally_path, "w");
  if (out == nullptr) return;
  for (int call = 0; call < kCallCount; ++call) ::fprintf(out, "%s %ld\n", kCallNames[call], counts[call].load());
  ::fclose(out);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const After chosen = Count(kWrite);
  if (FailsNow(chosen)) return -1;
  const ssize_t result = next(fd, data, size);
  Done(chosen);
  return result;
}

int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  const After chosen = Count(kFsync);
  if (FailsNow(chosen)) return -1;
  const int result = next(fd);
  Done(chosen);
  return result;
}

int fdatasync(int fd) {
  static auto next = Next<int (*)(int)>("fdatasync");
  const After chosen = Count(kFdatasync);
  if (FailsNow(chosen)) return -1;
  const int result = next(fd);
  Done(chosen);
  return result;
}

int link(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("link");
  const After chosen = Count(kLink);
  if (FailsNow(chosen)) return -1;
  const int result = next(from, to);
  Done(chosen);
  return result;
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  static auto next = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
  const After chosen = Count(kLink);
  if (FailsNow(chosen)) return -1;
  const int result = next(from_dir, from, to_dir, to, flags);
  Done(chosen);
  return result;
}

int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  const After chosen = Count(kRename);
  if (FailsNow(chosen)) return -1;
  const int result = next(from, to);
  Done(chosen);
  return result;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  const After chosen = Count(kRename);
  if (FailsNow(chosen)) return -1;
  const int result = next(from_dir, from, to_dir, to);
  Done(chosen);
  return result;
}

int unlink(const char* path) {
  static auto next = Next<int (*)(const char*)>("unlink");
  const After chosen = Count(kUnlink);
  if (FailsNow(chosen)) return -1;
  const int result = next(path);
  Done(chosen);
  return result;
}

int unlinkat(int dir, const char* path, int flags) {
  static auto next = Next<int (*)(int, const char*, int)>("unlinkat");
  const After chosen = Count(kUnlink);
  if (FailsNow(chosen)) return -1;
  const int result = next(dir, path, flags);
  Done(chosen);
  return result;
}

}  // extern "C"
