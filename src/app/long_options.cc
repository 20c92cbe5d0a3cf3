/*
 * Checks arguments that begin with "--" against one table of exact, case-sensitive names. A near
 * miss is still refused: the edit distance only serves to word the hint. Both walks over the
 * arguments step over the value of --cmd, and they must keep agreeing on which words are options.
 */
#include "src/app/long_options.h"

#include <algorithm>

#include "src/base/text.h"

namespace prask {
namespace {

constexpr const char* kLongOptions[] = {kHelpOption, kVersionOption,    kGetOption, kCheckOption,
                                        kDiffOption, kKeepLayoutOption, kCmdOption};

constexpr char kUnknownOption[] = "Unknown option <";
constexpr char kUnknownOptionEnd[] = ">\n";
constexpr char kDidYouMean[] = "Did you mean <";
constexpr char kDidYouMeanEnd[] = ">?\n";
constexpr char kMissingCmdLine[] = "Missing CMD line after <--cmd>\n";

constexpr size_t kMaxSuggestionDistance = 2;

// The number of letters to insert, drop or change to turn `a` into `b`,
// case ignored.
size_t EditDistance(std::string_view a, std::string_view b) {
  // row[j] is the distance from the first i letters of `a` to the first j of `b`. One row is
  // enough because `diagonal` keeps the previous row's entry at j - 1, which the loop has already
  // overwritten.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const size_t change = diagonal + (UpperChar(a[i - 1]) == UpperChar(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, change});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

bool IsLongOption(std::string_view arg) {
  return std::any_of(std::begin(kLongOptions), std::end(kLongOptions),
                     [&](const char* option) { return arg == option; });
}

std::string SuggestLongOption(std::string_view arg) {
  std::string found;
  for (const char* option : kLongOptions) {
    if (EditDistance(arg, option) > kMaxSuggestionDistance) continue;
    // "--he" is two steps from both --help and --get, so it gets no hint.
    if (!found.empty()) return std::string();  // more than one: no guess
    found = option;
  }
  return found;
}

bool HasLongOption(const std::vector<std::string>& args, std::string_view option) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == option) return true;
    // In "--cmd --help" the second word does not count as --help.
    if (args[i] == kCmdOption) ++i;  // its value is a CMD line
  }
  return false;
}

bool RefuseBadLongOptions(const std::vector<std::string>& args, Console& console) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == kCmdOption) {
      if (i + 1 == args.size()) {
        console.Err(kMissingCmdLine);
        return true;
      }
      ++i;  // its value is a CMD line, whatever it begins with
      continue;
    }
    // A lone "-" or an empty argument compares unequal and passes; a bare "--" is refused.
    if (arg.compare(0, 2, "--") != 0 || IsLongOption(arg)) continue;
    console.Err(kUnknownOption + arg + kUnknownOptionEnd);
    const std::string suggestion = SuggestLongOption(arg);
    if (!suggestion.empty()) console.Err(kDidYouMean + suggestion + kDidYouMeanEnd);
    return true;
  }
  return false;
}

}  // namespace prask
