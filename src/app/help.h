// The banner line and the paged help screens.
#pragma once

#include <string>

namespace prask {

constexpr const char kHelpPrompt[] = "----- PRESS ENTER -----";

// "prask INI, GRP and ICM file tool V2.00  1995.05.05"
std::string BannerLine();

// Writes the banner line to standard error.
void ShowBanner();

// The banner, then the six help pages on standard output, each ending with
// the prompt and a pause that reads one character of standard input.
void ShowHelp();

}  // namespace prask
