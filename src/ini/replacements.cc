#include "src/ini/replacements.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "src/base/text.h"
#include "src/base/log.h"

namespace prask {
namespace {

constexpr char kReplacingTrace[] = "Replacing: ";
constexpr char kReplacedWithTrace[] = "    with : ";
constexpr char kWholeFile[] = "[]";

// Finds the upper-cased `text` in `line` without regard to case, from
// `from` on, without making an upper-cased copy of the line: memchr finds
// the candidates for the first character (in both cases for a letter), and
// the rest is compared upper-cased. The next place of each case is kept, so
// that no stretch of the line is searched twice for one character.
class CaselessFinder {
 public:
  CaselessFinder(std::string_view line, std::string_view text) : line_(line), text_(text) {
    upper_ = text[0];
    lower_ = (upper_ >= 'A' && upper_ <= 'Z') ? static_cast<char>(upper_ + ('a' - 'A')) : upper_;
  }

  size_t Find(size_t from) {
    for (;;) {
      const size_t candidate = std::min(Next(upper_, &next_upper_, from), Next(lower_, &next_lower_, from));
      if (candidate == std::string_view::npos || line_.size() - candidate < text_.size()) {
        return std::string_view::npos;
      }
      if (RestMatches(candidate)) return candidate;
      from = candidate + 1;
    }
  }

 private:
  // The first `c` at or after `from`, using and updating the place *next
  // found before.
  size_t Next(char c, size_t* next, size_t from) {
    if (*next != kUnknown && (*next >= from || *next == std::string_view::npos)) return *next;
    if (from >= line_.size()) return *next = std::string_view::npos;
    const void* found = std::memchr(line_.data() + from, c, line_.size() - from);
    *next =
        found == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(found) - line_.data());
    return *next;
  }

  bool RestMatches(size_t at) const {
    for (size_t i = 1; i < text_.size(); ++i) {
      if (UpperChar(line_[at + i]) != text_[i]) return false;
    }
    return true;
  }

  static constexpr size_t kUnknown = std::string_view::npos - 1;

  std::string_view line_;
  std::string_view text_;
  char upper_;
  char lower_;
  size_t next_upper_ = kUnknown;
  size_t next_lower_ = kUnknown;
};

}  // namespace

bool OwnScope(std::string_view line, std::string_view* scope) {
  if (!line.empty() && line[0] == '[') {
    *scope = line;
    return true;
  }
  if (line.size() >= 2 && line[0] == ';' && line[1] == '[') {
    *scope = line.substr(1);
    return true;
  }
  return false;
}

void LineReplacer::Apply(const std::vector<ReplaceStep>& steps, std::string* line) {
  for (const ReplaceStep& step : steps) ApplyOne(step, line);
}

// Since the search only looks at what follows each insertion, it scans the
// line as it came in once, and the positions found there hold in the result.
bool LineReplacer::ApplyOne(const ReplaceStep& step, std::string* line) {
  const std::string_view before = *line;
  const std::string_view text = step.text;
  if (text.empty()) return false;
  CaselessFinder caseless(before, text);
  auto find = [&](size_t from) { return step.node->MatchCase ? before.find(text, from) : caseless.Find(from); };
  size_t found = find(0);
  if (found == std::string_view::npos) return false;
  result_.clear();
  size_t from = 0;
  do {
    result_.append(before, from, found - from);
    result_.append(step.node->ReplaceWith);
    from = found + text.size();
    found = find(from);
  } while (found != std::string_view::npos);
  result_.append(before, from, std::string_view::npos);
  line->swap(result_);
  return true;
}

namespace {

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

TextProbe::TextProbe(std::string_view upper_text) : text_(upper_text) {
  for (size_t i = 0; i < text_.size(); ++i) {
    if (!IsUpperLetter(text_[i])) {
      anchor_ = i;
      break;
    }
  }
  if (text_.empty()) return;
  upper_ = text_[anchor_];
  lower_ = IsUpperLetter(upper_) ? static_cast<char>(upper_ - 'A' + 'a') : upper_;
}

bool TextProbe::Search(std::string_view line) const {
  // The anchor of a match stands between these places (both included).
  const size_t last = line.size() - text_.size() + anchor_;
  const char* const data = line.data();
  auto next = [&](char c, size_t from) -> size_t {
    const void* found = std::memchr(data + from, c, last + 1 - from);
    return found == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(found) - data);
  };
  size_t next_upper = next(upper_, anchor_);
  size_t next_lower = lower_ == upper_ ? std::string_view::npos : next(lower_, anchor_);
  for (;;) {
    const size_t at = std::min(next_upper, next_lower);
    if (at == std::string_view::npos) return false;
    if (MatchesAt(line, at - anchor_)) return true;
    if (at == last) return false;
    if (at == next_upper) next_upper = next(upper_, at + 1);
    if (at == next_lower) next_lower = next(lower_, at + 1);
  }
}

bool TextProbe::MatchesAt(std::string_view line, size_t start) const {
  for (size_t i = 0; i < text_.size(); ++i) {
    if (UpperChar(line[start + i]) != text_[i]) return false;
  }
  return true;
}

namespace {

constexpr uint32_t kFilterPlaces = 1u << 16;

// A beginning of `length` characters (1 to 3), as one number.
uint32_t Gram(uint32_t characters, uint32_t length) { return characters | (length << 24); }

uint32_t PlaceOf(uint32_t gram) { return (gram * 2654435761u) >> 16; }

uint32_t Folded(char c) { return static_cast<unsigned char>(UpperChar(c)); }

}  // namespace

ReplaceFilter::ReplaceFilter(const std::vector<std::string_view>& texts)
    : bits_(kFilterPlaces / 64, 0), seen_(texts.size(), 0) {
  for (uint32_t i = 0; i < texts.size(); ++i) {
    const std::string_view text = texts[i];
    if (text.empty()) continue;
    const uint32_t length = text.size() < 3 ? static_cast<uint32_t>(text.size()) : 3;
    uint32_t characters = 0;
    for (uint32_t k = 0; k < length; ++k) characters = (characters << 8) | Folded(text[k]);
    const uint32_t gram = Gram(characters, length);
    const uint32_t place = PlaceOf(gram);
    bits_[place / 64] |= uint64_t{1} << (place % 64);
    texts_of_[gram].push_back(i);
    lengths_[length] = true;
  }
}

void ReplaceFilter::MayOccur(std::string_view line, std::vector<uint32_t>* found) {
  found->clear();
  if (++line_number_ == 0) {
    // After 2^32 lines the marks of old lines would read as this line's.
    std::fill(seen_.begin(), seen_.end(), 0);
    line_number_ = 1;
  }
  uint32_t window = 0;  // the last three characters, upper-cased
  for (size_t end = 0; end < line.size(); ++end) {
    // Each beginning is looked up at its last character.
    window = ((window << 8) | Folded(line[end])) & 0xFFFFFF;
    for (uint32_t length = 1; length <= 3; ++length) {
      if (!lengths_[length] || end + 1 < length) continue;
      const uint32_t gram = Gram(window & ((1u << (8 * length)) - 1), length);
      const uint32_t place = PlaceOf(gram);
      if ((bits_[place / 64] >> (place % 64)) & 1) Note(gram, found);
    }
  }
  std::sort(found->begin(), found->end());
}

void ReplaceFilter::Note(uint32_t gram, std::vector<uint32_t>* found) {
  auto texts = texts_of_.find(gram);
  if (texts == texts_of_.end()) return;
  for (uint32_t i : texts->second) {
    if (seen_[i] == line_number_) continue;
    seen_[i] = line_number_;
    found->push_back(i);
  }
}

void TraceReplacement(const Logger& log, std::string_view before, std::string_view after) {
  // Also for a line that only lost trailing blanks.
  if (!log.Shows(9) || before == after) return;
  log.Msg(9, kReplacingTrace, before);
  log.Msg(9, kReplacedWithTrace, after);
}

std::string ReplaceLine(const Logger& log, const std::vector<ReplaceNode>& replaces, std::string_view line,
                        std::string_view section) {
  std::string result = rtrim(line);
  // A header (live or commented) is its own scope, so a replacement for
  // [Turbo] can rename the header [Turbo]; any other line belongs to the
  // current section.
  std::string_view own;
  const std::string scope = OwnScope(result, &own) ? UpperCase(own) : std::string(section);
  std::vector<ReplaceStep> steps;
  for (const ReplaceNode& node : replaces) {
    // The scope is upper-cased already, so comparing without regard to case
    // is comparing the upper-cased Section with it.
    if (node.Section != kWholeFile && !EqualUpper(node.Section, scope)) continue;
    steps.push_back(ReplaceStep{&node, node.MatchCase ? node.Find : UpperCase(node.Find)});
  }
  LineReplacer replacer;
  replacer.Apply(steps, &result);
  TraceReplacement(log, line, result);
  return result;
}

}  // namespace prask
