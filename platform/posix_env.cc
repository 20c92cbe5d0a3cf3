// The process environment and the console on POSIX.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/posix.h"

// Answers environment, console, clock and argument requests from the C library and the process's
// own `environ`. Get and Set both look names up through FindEntry, so they agree on which entry a
// name means. Each instance function lends out one static object, built on its first call, which
// callers must not delete.
extern char** environ;

namespace prask {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The first entry of `environ` whose name equals `name` without regard to
// ASCII case, or null.
const char* FindEntry(std::string_view name) {
  if (environ == nullptr) return nullptr;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const char* e = *entry;
    size_t i = 0;
    while (i < name.size() && e[i] != '\0' && Upper(e[i]) == Upper(name[i])) ++i;
    // The '=' must follow at once, so "PATH" does not match an entry "PATHEXT=...".
    if (i == name.size() && e[i] == '=') return e;
  }
  return nullptr;
}

class PosixEnvironment : public Environment {
 public:
  std::optional<std::string> Get(std::string_view name) override {
    const char* entry = FindEntry(name);
    if (entry == nullptr) return std::nullopt;
    return std::string(entry + name.size() + 1);
  }

  bool Set(std::string_view name, std::string_view value) override {
    std::string spelled(name);
    // setenv compares case exactly: setting "path" while "Path" exists would otherwise add a
    // second entry.
    if (const char* entry = FindEntry(name)) spelled.assign(entry, name.size());
    // A NUL would cut the name short at c_str() and set a different variable.
    if (spelled.empty() || spelled.find('=') != std::string::npos || spelled.find('\0') != std::string::npos) {
      return false;
    }
    return ::setenv(spelled.c_str(), std::string(value).c_str(), 1) == 0;
  }
};

class PosixConsole : public Console {
 public:
  void Out(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void FlushOut() override { std::fflush(stdout); }
  void Err(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  int ReadChar() override {
    int c = std::getchar();
    // getchar returns bytes as 0 to 255, so byte 0xFF arrives as 255 and stays distinct from the
    // end.
    return c == EOF ? -1 : c;
  }
  bool Interactive() override { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }
};

class PosixClock : public Clock {
 public:
  std::string LocalTimeText() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    // %e pads a one-digit day with a space ("Jan  4"), which keeps the columns fixed.
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
    return text;
  }
};

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

Environment* PosixEnvironmentInstance() {
  static PosixEnvironment env;
  return &env;
}

Console* PosixConsoleInstance() {
  static PosixConsole console;
  return &console;
}

Clock* PosixClockInstance() {
  static PosixClock clock;
  return &clock;
}

}  // namespace prask
