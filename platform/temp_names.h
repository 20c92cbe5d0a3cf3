// How prask names the files of its own: the temporary file that holds a
// target's new content until it takes the target's name, and the temporary
// GRI file of a GRP edit. Every such name is picked by the one loop here,
// on every system and in the in-memory file systems alike.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace prask {

// The new content of a target NAME is written to `.NAME` + kReplacementInfix
// + digits beside it, so that a leftover tells which file it was meant for.
inline constexpr char kReplacementInfix[] = ".prask-";

// The temporary GRI file of a GRP edit: kTempFilePrefix + digits.
inline constexpr char kTempFilePrefix[] = "PRASK";

// Tries to make a new file under a name that ends in `digits`. Returns Ok
// when it made one; sets *taken (and returns its status) when a file of that
// name exists already, so that other digits are tried; any other failure
// ends the search.
using TryNewName = std::function<Status(const std::string& digits, bool* taken)>;

// Calls `try_name` with fresh digits (the process id and a count of the
// names this process asked for) until it makes a file, fails for another
// reason than a taken name, or a thousand names were taken. Returns the
// status of the last try.
Status CreateUnderNewName(const TryNewName& try_name);

// True when `name` is `prefix` followed by one digit or more and nothing
// else: a name that CreateUnderNewName could have given after `prefix`.
bool IsPrefixAndDigits(const std::string& name, const std::string& prefix);

}  // namespace prask
