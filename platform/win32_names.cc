#include <string>

#include "platform/win32.h"

namespace prask {

bool IsUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t extra;
    unsigned min;
    unsigned code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, min = 0x80, code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, min = 0x800, code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, min = 0x10000, code = c & 0x07u;
    } else {
      return false;
    }
    // A sequence cut off by the end fails here: after E2 82 two bytes are left, and extra is 2.
    if (bytes.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // E2 82 AC gives 0x20AC and passes; ED A0 80 gives the surrogate 0xD800 and F0 80 80 80 an
    // overlong 0, so both fail.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::wstring WideOf(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  // Plain ASCII passes as UTF-8; bytes that are not valid UTF-8 are read in the system's ANSI code
  // page.
  const UINT page = IsUtf8(bytes) ? CP_UTF8 : CP_ACP;
  const int size = static_cast<int>(bytes.size());
  const int count = ::MultiByteToWideChar(page, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) ::MultiByteToWideChar(page, 0, bytes.data(), size, &wide[0], count);
  return wide;
}

std::string Utf8Of(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  const int count = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &bytes[0], count, nullptr, nullptr);
  return bytes;
}

std::wstring WideOfAnsi(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  const int count = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, &wide[0], count);
  return wide;
}

std::string AnsiOf(std::wstring_view wide, bool* lossy) {
  *lossy = false;
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  // Where the system's code page is UTF-8 every character has its bytes,
  // and the system takes neither a default character nor the flag.
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* question_mark = utf8 ? nullptr : "?";
  BOOL used_default = FALSE;
  BOOL* used = utf8 ? nullptr : &used_default;
  const int count = ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, question_mark, used);
  std::string bytes(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0) ::WideCharToMultiByte(CP_ACP, flags, wide.data(), size, &bytes[0], count, question_mark, used);
  *lossy = used_default != FALSE;
  return bytes;
}

// The system allocates the text, so the address of the pointer is passed and LocalFree must
// release it. When trimming leaves nothing, the message is built from the number.
Status Win32Error(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text != nullptr) message = Utf8Of(std::wstring_view(text, length));
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "Windows error " + std::to_string(code);
  return Status::Error(message);
}

// Call this right after the failing call, before another Windows call can overwrite the error.
Status LastError() { return Win32Error(::GetLastError()); }

}  // namespace prask
