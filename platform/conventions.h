// The few rules of file names and command lines that differ between POSIX
// and Windows, as constants of this system.
#pragma once

namespace prask {

#ifdef _WIN32
// What joins a folder and a file name that prask puts together.
inline constexpr char kDirSeparator = '\\';
// Whether an argument that begins with "/" and holds a further "/" is a file
// name (an absolute POSIX path) rather than an option. On Windows every
// argument that begins with "/" is an option, and absolute names begin with
// a drive letter or "\\".
inline constexpr bool kSlashPathsAreNames = false;
// Whether the file system finds a name whatever its case, so that a file
// test needs no search of its own for a differently cased spelling.
inline constexpr bool kNamesIgnoreCase = true;
#else
inline constexpr char kDirSeparator = '/';
inline constexpr bool kSlashPathsAreNames = true;
inline constexpr bool kNamesIgnoreCase = false;
#endif

}  // namespace prask
