// The platform every fuzz target runs prask on: real files, but only inside
// a scratch folder of the process; a small fixed environment; a console that
// discards what it is given; a fixed clock; and a small group directory in
// the tests' FakeGroupDirectory (see FuzzRun). Nothing an input does can
// reach the rest of the system, and nothing of one input is left for the
// next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/confined_fs.h"
#include "platform/platform.h"
#include "src/base/log.h"
#include "tests/testing/fake_environment.h"
#include "tests/testing/fake_groups.h"

namespace prask::fuzz {

// Discards the standard output; keeps what goes to the error stream, where
// the messages go, for the targets that compare them.
class FuzzConsole : public Console {
 public:
  void Out(std::string_view) override {}
  void FlushOut() override {}
  void Err(std::string_view text) override { err.append(text); }
  int ReadChar() override { return -1; }

  std::string err;
};

class FixedClock : public Clock {
 public:
  std::string LocalTimeText() override { return "Sat Jan 14 09:05:30 1995"; }
};

// The file-system calls one run may make unless it says otherwise: more
// than any single mode needs.
constexpr long kFileSystemBudget = 4000;

// One fuzz run: while it lives, prask sees the fuzz platform, with the
// scratch folder empty, the console empty and a fresh environment (USER=FUZZ, INI=A.INI,
// CMD=A.CMD, GRP=A.GRP, GRI=A.GRI, ICM=B.ICM, EMPTY= and, with `temp_dir`,
// TEMP=tmp, an existing sub-folder), allowed `budget` file-system calls.
// The user FUZZ is logged in; the group directory knows the users FUZZ and
// OTHER and the groups ADMINS (FUZZ), STAFF (OTHER), EMPTY (no members) and
// EVERYONE, whose member set spans two segments, holds IDs of no user and
// lists FUZZ last; with `no_login_user` the system names no login user, so
// that a membership test ends the run.
// When it goes, the log is reset.
class FuzzRun {
 public:
  explicit FuzzRun(bool temp_dir = false, bool no_login_user = false, long budget = kFileSystemBudget);
  ~FuzzRun();
  FuzzRun(const FuzzRun&) = delete;
  FuzzRun& operator=(const FuzzRun&) = delete;

  // Writes or reads a file of the scratch folder directly, outside the
  // budget. Read gives nothing for a missing file.
  void Write(const std::string& name, std::string_view bytes) const;
  std::optional<std::string> Read(const std::string& name) const;
  // The names in the scratch folder, sorted.
  std::vector<std::string> Names() const;

  FakeEnvironment env;
  FakeGroupDirectory groups;
  FuzzConsole console;
  // Where the run's messages go (the fuzz console's standard error).
  LogSink& sink() const { return sink_; }

 private:
  mutable LogSink sink_;
  FixedClock clock_;
  std::unique_ptr<ScopedPlatform> scoped_;
};

// The input cut at its 0x00 bytes into at most `count` parts; the last part
// keeps the rest, zero bytes and all. Missing parts are absent.
std::vector<std::string> SplitInput(const uint8_t* data, size_t size, size_t count);

// Stops the process so that libFuzzer records the input, with `what` on
// standard error.
[[noreturn]] void Fail(const char* what);

}  // namespace prask::fuzz
