// The Win32 implementations behind NativePlatform(), and what they share.
//
// File names, environment values and console text are byte strings inside
// prask. On Windows they are UTF-8: a name that is valid UTF-8 is converted
// from UTF-8 to the UTF-16 of the system's "W" calls; any other byte string
// (a CMD file in the ANSI code page of old, say) is converted from the ANSI
// code page (GetACP). What the system gives back (directory listings,
// environment values, command-line arguments) is always converted to UTF-8.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace prask {

FileSystem* Win32FileSystemInstance();
Environment* Win32EnvironmentInstance();
Console* Win32ConsoleInstance();
Clock* Win32ClockInstance();
GroupDirectory* Win32GroupDirectoryInstance();  // platform/win32_groups.cc

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);

// The UTF-16 spelling of `bytes` as described above.
std::wstring WideOf(std::string_view bytes);

// The UTF-8 spelling of `wide` (unpaired surrogates become U+FFFD).
std::string Utf8Of(std::wstring_view wide);

// The system's text for the Win32 error `code` (e.g. "The system cannot find
// the file specified."), without its line end.
Status Win32Error(DWORD code);

// Win32Error(GetLastError()).
Status LastError();

}  // namespace prask
