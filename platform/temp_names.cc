/*
 * Searches for a free file name by handing the caller digits until a try is not reported as taken,
 * and recognises such names afterwards.
 */
#include "platform/temp_names.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace prask {
namespace {

// Matches the modulus of the count below, so one call runs through the three-digit endings before
// giving up.
constexpr int kNameAttempts = 1000;

unsigned ProcessNumber() {
#ifdef _WIN32
  return static_cast<unsigned>(::GetCurrentProcessId());
#else
  return static_cast<unsigned>(::getpid());
#endif
}

}  // namespace

Status CreateUnderNewName(const TryNewName& try_name) {
  // Names differ within one process by the count, between processes by
  // the process id.
  static unsigned counter = 0;
  Status status;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char digits[32];
    // Process 123456 at count 7 gives "23456007".
    std::snprintf(digits, sizeof digits, "%05u%03u", ProcessNumber() % 100000u, (counter++) % 1000u);
    bool taken = false;
    status = try_name(digits, &taken);
    if (!taken) return status;
  }
  return status;
}

bool IsPrefixAndDigits(const std::string& name, const std::string& prefix) {
  // The `<=` refuses a bare prefix, so at least one digit must follow.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

}  // namespace prask
