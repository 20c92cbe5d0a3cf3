// In-memory stand-ins for the parts of the platform that tests control:
// environment, console, clock. Files stay real, in a scratch folder.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "tests/testing/fake_environment.h"

namespace prask {

// Captures standard output and error; serves standard input from a string.
class FakeConsole : public Console {
 public:
  void Out(std::string_view text) override { out.append(text); }
  void FlushOut() override { ++out_flushes; }
  void Err(std::string_view text) override { err.append(text); }
  int ReadChar() override;
  bool Interactive() override { return interactive; }

  std::string out;
  std::string err;
  std::string input;
  size_t input_pos = 0;
  int out_flushes = 0;
  bool interactive = false;
};

class FakeClock : public Clock {
 public:
  std::string LocalTimeText() override { return text; }
  std::string text = "Sat Jan 14 09:05:30 1995";
};

// A fresh folder under the system's temporary directory, removed with its
// contents when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

// Reads or writes a whole file by absolute path (test side, not through prask).
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A test's platform: real files, fake environment, console and clock, and
// no group directory (a test that needs one installs a FakeGroupDirectory
// with WithGroups); the log starts and ends empty. Install it in a fixture.
class TestPlatform {
 public:
  TestPlatform();
  ~TestPlatform();

  FakeEnvironment env;
  FakeConsole console;
  FakeClock clock;

 private:
  ScopedPlatform* scoped_ = nullptr;
};

// `text` with every `from` replaced by `to`, left to right.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace prask
