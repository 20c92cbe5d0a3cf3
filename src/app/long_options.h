// The long options of the command line (GNU style, whole arguments) and what
// an argument that begins with "--" but names none of them gets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace prask {

inline constexpr char kHelpOption[] = "--help";
inline constexpr char kVersionOption[] = "--version";
inline constexpr char kGetOption[] = "--get";
inline constexpr char kCheckOption[] = "--check";
inline constexpr char kDiffOption[] = "--diff";
inline constexpr char kKeepLayoutOption[] = "--keep-layout";

// True when `arg` is exactly one of the long options.
bool IsLongOption(std::string_view arg);

// The long option at most two letters away from `arg` (inserted, dropped or
// changed, case ignored) when exactly one is; empty otherwise.
std::string SuggestLongOption(std::string_view arg);

// Finds the first argument of `args` that begins with "--" and is no long
// option; when there is one, writes "Unknown option <ARG>" to `console`'s
// standard error, and "Did you mean <--OPTION>?" when SuggestLongOption
// has one, and returns true: the run must then end before anything is read
// or written.
bool RefuseUnknownLongOption(const std::vector<std::string>& args, Console& console);

}  // namespace prask
