// The long options of the command line (GNU style, whole arguments) and what
// an argument that begins with "--" but names none of them gets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "src/base/options.h"  // kKeepLayoutOption

namespace prask {

inline constexpr char kHelpOption[] = "--help";
inline constexpr char kVersionOption[] = "--version";
inline constexpr char kGetOption[] = "--get";
inline constexpr char kCheckOption[] = "--check";
inline constexpr char kDiffOption[] = "--diff";
// The one long option with a value, the next argument: a CMD line.
inline constexpr char kCmdOption[] = "--cmd";

// True when `arg` is exactly one of the long options.
bool IsLongOption(std::string_view arg);

// The long option at most two letters away from `arg` (inserted, dropped or
// changed, case ignored) when exactly one is; empty otherwise.
std::string SuggestLongOption(std::string_view arg);

// True when `args` holds `option` as an argument of its own (not as the
// value of --cmd).
bool HasLongOption(const std::vector<std::string>& args, std::string_view option);

// Finds the first argument of `args` that begins with "--" and is no long
// option (the value of --cmd aside); when there is one, writes "Unknown
// option <ARG>" to `console`'s standard error, and "Did you mean
// <--OPTION>?" when SuggestLongOption has one, and returns true: the run
// must then end before anything is read or written. So does a --cmd without
// a value ("Missing CMD line after <--cmd>").
bool RefuseBadLongOptions(const std::vector<std::string>& args, Console& console);

}  // namespace prask
