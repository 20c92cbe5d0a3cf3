// The Win32 implementations behind NativePlatform(), and what they share.
//
// File names and console text are byte strings inside prask. On Windows
// they are UTF-8: a name that is valid UTF-8 is converted from UTF-8 to the
// UTF-16 of the system's "W" calls; any other byte string (a CMD file in the
// ANSI code page of old, say) is converted from the ANSI code page (GetACP).
// What the system gives back as names (directory listings, command-line
// arguments, TEMP) is always converted to UTF-8. Environment values are
// text of INI files, which Windows reads in the ANSI code page: they are
// converted to and from that code page alone (AnsiOf, WideOfAnsi).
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

// The UTF-16 of `bytes` read in the ANSI code page, as the "A" calls read
// their arguments.
std::wstring WideOfAnsi(std::string_view bytes);

// The ANSI code page spelling of `wide`, as the "A" calls give it, except
// that a character the code page lacks becomes "?" rather than a look-alike
// (Ω is not given as O). Sets *lossy when one did, else clears it.
std::string AnsiOf(std::wstring_view wide, bool* lossy);

// The system's text for the Win32 error `code` (e.g. "The system cannot find
// the file specified."), without its line end.
Status Win32Error(DWORD code);

// Win32Error(GetLastError()).
Status LastError();

}  // namespace prask
