/*
 * Gives tests a controlled platform and a throwaway folder. TestPlatform combines its own
 * environment, console and clock with the native file system and keeps them installed through a
 * ScopedPlatform. ScratchDir turns bare names into paths below its folder; its reads and writes go
 * through the two byte functions, which throw when a file cannot be opened.
 */
#include "tests/testing/fakes.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "src/base/log.h"

namespace prask {

int FakeConsole::ReadChar() {
  if (input_pos >= input.size()) return -1;
  // Without the cast, a byte 0xFF could come back as -1 where char is signed, and look like the
  // end of input.
  return static_cast<unsigned char>(input[input_pos++]);
}

// The standard library's file system calls, so that the same tests run on
// POSIX and on Windows (TMPDIR, TEMP or TMP name the parent).
ScratchDir::ScratchDir() {
  namespace fs = std::filesystem;
  const fs::path parent = fs::temp_directory_path();
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = parent / ("prask-test-" + std::to_string(random() % 1000000000u));
    std::error_code error;
    // The result is false for a folder that exists already, so one left by another run is not
    // taken over; the next attempt draws a new number.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.generic_string();
      return;
    }
  }
  throw std::runtime_error("cannot make a scratch folder in " + parent.string());
}

ScratchDir::~ScratchDir() {
  std::error_code error;
  // The error_code form reports a failed removal without throwing out of the destructor.
  std::filesystem::remove_all(path_, error);
}

std::string ScratchDir::File(const std::string& name) const { return path_ + "/" + name; }

void ScratchDir::Write(const std::string& name, const std::string& bytes) const { WriteFileBytes(File(name), bytes); }

std::string ScratchDir::Read(const std::string& name) const { return ReadFileBytes(File(name)); }

bool ScratchDir::Exists(const std::string& name) const {
  std::error_code error;
  return std::filesystem::exists(File(name), error);
}

std::string ReadFileBytes(const std::string& path) {
  // UTF-8 names, also where the C library's narrow names are not UTF-8.
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << bytes;
}

TestPlatform::TestPlatform() {
  Platform p;
  p.fs = NativePlatform().fs;
  p.env = &env;
  p.console = &console;
  p.clock = &clock;
  scoped_ = new ScopedPlatform(p);
}

// This body runs before the members are destroyed, so the fakes outlive the ScopedPlatform that
// was given their addresses.
TestPlatform::~TestPlatform() { delete scoped_; }

}  // namespace prask
