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

// The short usage of --help on standard output, unpaged: a synopsis per
// mode, one line per option, the exit statuses and a pointer to the manual.
void ShowUsage();

// The one-line usage hint of a run without any argument, on standard error.
void ShowUsageHint();

}  // namespace prask
