// Reads a whole CMD file into the command store.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "src/base/log.h"
#include "src/ini/command_store.h"

namespace prask {

// The most text a CMD or ICM line holds: lines are read into a 1024-byte
// buffer, which keeps the line feed and the closing NUL too. Reading stops
// there: the rest of a longer line is never held.
inline constexpr size_t kMaxCmdLine = 1022;

// Reads `name` line by line: expansion, comments, IF/ELSE/ENDIF blocks,
// one-line conditions, and every command to be carried out through
// ParseCmdLine. Returns the commands stored, or nothing when the file cannot
// be opened (reported at level 1 as "Can't open CMD-File: ") or a read fails
// before its end ("Can't read CMD-File: ", then "Problem: " with the
// system's error text): a file read in part must not pass for a shorter one.
// A line of more than kMaxCmdLine bytes ends the reading, with "Line too long,
// reading stopped: " and the name and number of the line at level 1; the
// commands before it are returned, and *cut_short (when given) says so.
std::optional<CommandSet> ReadCmdFile(const Logger& log, const std::string& name, bool* cut_short = nullptr);

// What the messages name in place of a CMD file when the lines come from
// the command line (--cmd).
inline constexpr char kCommandLineCmdName[] = "(command line)";

// As ReadCmdFile, over the lines of `reader`, which the messages call
// `name`.
std::optional<CommandSet> ReadCmdLines(const Logger& log, LineReader& reader, const std::string& name,
                                       bool* cut_short = nullptr);

}  // namespace prask
