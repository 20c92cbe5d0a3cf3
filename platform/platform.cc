#include "platform/platform.h"

#include <cstring>

#include "platform/posix.h"

namespace prask {

Status Status::FromErrno(int err) { return Error(std::strerror(err)); }

Status WriteLine(OutputFile& out, std::string_view text) {
  Status status = out.Write(text);
  if (!status.ok) return status;
  return out.Write("\r\n");
}

Platform& PosixPlatform() {
  static Platform platform = [] {
    Platform p;
    p.fs = PosixFileSystemInstance();
    p.env = PosixEnvironmentInstance();
    p.console = PosixConsoleInstance();
    p.clock = PosixClockInstance();
    p.nw = PosixNwClientInstance();
    return p;
  }();
  return platform;
}

namespace {
Platform& Current() {
  static Platform current = PosixPlatform();
  return current;
}
}  // namespace

Platform& Sys() { return Current(); }

ScopedPlatform::ScopedPlatform(const Platform& platform) : previous_(Current()) {
  Platform merged = platform;
  // Parts a test leaves out stay as they were.
  if (merged.fs == nullptr) merged.fs = previous_.fs;
  if (merged.env == nullptr) merged.env = previous_.env;
  if (merged.console == nullptr) merged.console = previous_.console;
  if (merged.clock == nullptr) merged.clock = previous_.clock;
  if (merged.nw == nullptr) merged.nw = previous_.nw;
  Current() = merged;
}

ScopedPlatform::~ScopedPlatform() { Current() = previous_; }

}  // namespace prask
