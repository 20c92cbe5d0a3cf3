#include "src/inicmd_replace.h"

#include "src/inicmd_store.h"
#include "src/inicmd_text.h"
#include "src/prask_log.h"

namespace prask {
namespace {

constexpr char kReplacingTrace[] = "Replacing: ";
constexpr char kReplacedWithTrace[] = "    with : ";
constexpr char kWholeFile[] = "[]";

// The section the replacements are compared with: a header (live or
// commented) is its own scope, so a replacement for [Turbo] can rename the
// header [Turbo]; any other line belongs to the current section.
std::string ScopeSection(const std::string& line, std::string_view section) {
  if (!line.empty() && line[0] == '[') return UpperCase(line);
  if (line.size() >= 2 && line[0] == ';' && line[1] == '[') return UpperCase(std::string_view(line).substr(1));
  return std::string(section);
}

// Every occurrence of node.Txt1 in `line` replaced by node.Txt2, left to
// right. The search goes on after each inserted text and never looks into
// it, so a Txt2 holding Txt1 still ends. Since it only looks at what
// follows the insertion, it can scan the original line once.
std::string ReplaceAll(const std::string& line, const ReplaceNode& node) {
  const bool match_case = node.MatchCase != 0;
  const std::string haystack = match_case ? line : UpperCase(line);
  const std::string needle = match_case ? node.Txt1 : UpperCase(node.Txt1);
  std::string result;
  size_t start = 1;
  size_t p;
  while ((p = FindText(haystack, needle, start)) != 0) {
    result.append(line, start - 1, p - start);
    result.append(node.Txt2);
    start = p + needle.size();
  }
  if (start == 1) return line;
  result.append(line, start - 1, std::string::npos);
  return result;
}

}  // namespace

size_t FindText(std::string_view text, std::string_view pattern, size_t start) {
  if (pattern.empty()) return 0;
  if (start < 1) start = 1;
  if (start > text.size()) return 0;
  const size_t found = text.find(pattern, start - 1);
  return found == std::string_view::npos ? 0 : found + 1;
}

std::string ReplaceLine(const RunOptions& options, std::string_view line, std::string_view section) {
  std::string result = rtrim(line);
  const std::string scope = ScopeSection(result, section);
  for (const ReplaceNode* node = ReplaceList; node != nullptr; node = node->Next) {
    // The scope is upper-cased already, so comparing without regard to case
    // is comparing the upper-cased Section with it.
    if (node->Section == kWholeFile || EqualUpper(node->Section, scope)) result = ReplaceAll(result, *node);
  }
  // Also for a line that only lost trailing blanks.
  if (result != line) {
    LogMsg(options.Verbose, 9, kReplacingTrace, line);
    LogMsg(options.Verbose, 9, kReplacedWithTrace, result);
  }
  return result;
}

}  // namespace prask
