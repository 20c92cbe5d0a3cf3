// The process environment, the console, the clock and the command line on
// Windows.
#include "platform/win32.h"  // <windows.h> before the headers that need it

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <vector>

namespace prask {
namespace {

// The environment as the system's "A" functions read and write it: names
// and values in the ANSI code page, so that a value goes into an INI file
// in the code page the profile API reads it in, and one that `S` took from
// an INI file comes back with its bytes. TEMP and the like are names of
// folders, given as every name is (GetPath).
class Win32Environment : public Environment {
 public:
  std::optional<std::string> Get(std::string_view name) override {
    std::optional<std::wstring> value = Read(name);
    if (!value) return std::nullopt;
    bool lossy = false;
    return AnsiOf(*value, &lossy);
  }

  bool LosesCharacters(std::string_view name) override {
    std::optional<std::wstring> value = Read(name);
    bool lossy = false;
    if (value) AnsiOf(*value, &lossy);
    return lossy;
  }

  std::optional<std::string> GetPath(std::string_view name) override {
    std::optional<std::wstring> value = Read(name);
    if (!value) return std::nullopt;
    return Utf8Of(*value);
  }

  bool Set(std::string_view name, std::string_view value) override {
    std::wstring spelled = WideOfAnsi(name);
    if (spelled.empty() || spelled.find(L'=') != std::wstring::npos || spelled.find(L'\0') != std::wstring::npos) {
      return false;
    }
    // The names are without regard to case already; the existing entry's
    // spelling is kept.
    if (wchar_t* block = ::GetEnvironmentStringsW()) {
      for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const wchar_t* equals = std::wcschr(entry + 1, L'=');
        if (equals != nullptr && static_cast<size_t>(equals - entry) == spelled.size() &&
            ::CompareStringOrdinal(entry, static_cast<int>(spelled.size()), spelled.c_str(),
                                   static_cast<int>(spelled.size()), TRUE) == CSTR_EQUAL) {
          spelled.assign(entry, spelled.size());
          break;
        }
      }
      ::FreeEnvironmentStringsW(block);
    }
    return ::SetEnvironmentVariableW(spelled.c_str(), WideOfAnsi(value).c_str()) != 0;
  }

 private:
  // The value of the variable `name` (ANSI) as the system holds it.
  static std::optional<std::wstring> Read(std::string_view name) {
    const std::wstring wide_name = WideOfAnsi(name);
    if (wide_name.empty() || wide_name.find(L'=') != std::wstring::npos) return std::nullopt;
    std::wstring value(256, L'\0');
    for (;;) {
      ::SetLastError(ERROR_SUCCESS);
      const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), &value[0], static_cast<DWORD>(value.size()));
      if (n == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::wstring();
      }
      if (n < value.size()) {
        value.resize(n);
        return value;
      }
      value.resize(n);
    }
  }
};

// Text to a standard handle. A console gets UTF-8 text as characters
// (WriteConsoleW), whatever its code page; a file or pipe, and a console
// given bytes that are not UTF-8, get the bytes as they are.
void WriteTo(DWORD which, std::string_view text) {
  if (text.empty()) return;
  HANDLE h = ::GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (::GetConsoleMode(h, &mode) && IsUtf8(text)) {
    const std::wstring wide = WideOf(text);
    DWORD written = 0;
    ::WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

// Console lines end with CR LF, as everywhere on Windows: every LF that
// does not follow a CR gets one.
class LineEnds {
 public:
  void Append(std::string_view text, std::string* out) {
    for (char c : text) {
      if (c == '\n' && !after_cr_) out->push_back('\r');
      out->push_back(c);
      after_cr_ = c == '\r';
    }
  }

 private:
  bool after_cr_ = false;
};

class Win32Console : public Console {
 public:
  void Out(std::string_view text) override {
    out_ends_.Append(text, &out_buffer_);
    // A large output goes out in whole lines, so a UTF-8 character is
    // never split between two writes.
    if (out_buffer_.size() >= (1u << 16)) {
      const size_t end = out_buffer_.rfind('\n');
      if (end != std::string::npos) {
        WriteTo(STD_OUTPUT_HANDLE, std::string_view(out_buffer_).substr(0, end + 1));
        out_buffer_.erase(0, end + 1);
      }
    }
  }

  void FlushOut() override {
    WriteTo(STD_OUTPUT_HANDLE, out_buffer_);
    out_buffer_.clear();
  }

  void Err(std::string_view text) override {
    std::string converted;
    err_ends_.Append(text, &converted);
    WriteTo(STD_ERROR_HANDLE, converted);
  }

  bool Interactive() override { return IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE); }

  int ReadChar() override {
    HANDLE h = ::GetStdHandle(STD_INPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return -1;
    unsigned char c = 0;
    DWORD n = 0;
    if (!::ReadFile(h, &c, 1, &n, nullptr) || n == 0) return -1;
    return c;
  }

 private:
  std::string out_buffer_;
  LineEnds out_ends_;
  LineEnds err_ends_;
};

class Win32Clock : public Clock {
 public:
  std::string LocalTimeText() override {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %2u %02u:%02u:%02u %u", kDays[t.wDayOfWeek % 7],
                  kMonths[(t.wMonth + 11) % 12], t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
    return text;
  }
};

}  // namespace

Environment* Win32EnvironmentInstance() {
  static Win32Environment env;
  return &env;
}

Console* Win32ConsoleInstance() {
  static Win32Console console;
  return &console;
}

Clock* Win32ClockInstance() {
  static Win32Clock clock;
  return &clock;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // The C library's argv is in the ANSI code page and loses what it cannot
  // spell; the system's own UTF-16 command line has every name.
  std::vector<std::string> args;
  int count = 0;
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) args.push_back(Utf8Of(wide[i]));
    ::LocalFree(wide);
    return args;
  }
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace prask
