#include "tests/testing/fakes.h"

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "src/base/text.h"
#include "src/base/log.h"

namespace prask {

std::optional<std::string> FakeEnvironment::Get(std::string_view name) {
  for (const auto& entry : entries_) {
    if (EqualUpper(entry.first, name)) return entry.second;
  }
  return std::nullopt;
}

bool FakeEnvironment::Set(std::string_view name, std::string_view value) {
  if (refuse_set) return false;
  for (auto& entry : entries_) {
    if (EqualUpper(entry.first, name)) {
      entry.second = std::string(value);
      return true;
    }
  }
  entries_.emplace_back(std::string(name), std::string(value));
  return true;
}

int FakeConsole::ReadChar() {
  if (input_pos >= input.size()) return -1;
  return static_cast<unsigned char>(input[input_pos++]);
}

namespace {
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
}  // namespace

ScratchDir::ScratchDir() {
  const char* tmp = ::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/prask-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

ScratchDir::~ScratchDir() { ::nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

std::string ScratchDir::File(const std::string& name) const { return path_ + "/" + name; }

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  WriteFileBytes(File(name), bytes);
}

std::string ScratchDir::Read(const std::string& name) const { return ReadFileBytes(File(name)); }

bool ScratchDir::Exists(const std::string& name) const { return ::access(File(name).c_str(), F_OK) == 0; }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << bytes;
}

TestPlatform::TestPlatform() {
  Platform p;
  p.fs = PosixPlatform().fs;
  p.env = &env;
  p.console = &console;
  p.clock = &clock;
  scoped_ = new ScopedPlatform(p);
  ResetLog();
}

TestPlatform::~TestPlatform() {
  ResetLog();
  delete scoped_;
}

}  // namespace prask
