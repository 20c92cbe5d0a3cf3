// The replace pass every INI line goes through first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "src/ini/command_store.h"
#include "src/base/log.h"

namespace prask {

// `line` right-trimmed, with the replacements of `replaces` that apply to
// its scope section applied in list order. `section` is the current section,
// upper-cased. Traces "Replacing: " and "    with : " at level 9 when the
// line changed.
std::string ReplaceLine(const Logger& log, const std::vector<ReplaceNode>& replaces, std::string_view line,
                        std::string_view section);

// The level-9 trace of ReplaceLine: the line as it came in and as it goes
// on, when they differ.
void TraceReplacement(const Logger& log, std::string_view before, std::string_view after);

// When the right-trimmed `line` is a header, its own scope section as the
// text to upper-case (the header, or the commented header without its ";");
// otherwise false, and the line belongs to the current section.
bool OwnScope(std::string_view line, std::string_view* scope);

// A replacement ready to be applied to lines: `text` is node->Find,
// upper-cased beforehand unless node->MatchCase.
struct ReplaceStep {
  const ReplaceNode* node;
  std::string text;
};

// Carries out replacements on a line in place; keeps its buffers from line
// to line, so that replacing allocates nothing once they have grown.
class LineReplacer {
 public:
  // Applies `steps` to *line in order, each to the result of the ones before
  // it (ApplyOne).
  void Apply(const std::vector<ReplaceStep>& steps, std::string* line);

  // Every occurrence of step.text in *line becomes step.node->ReplaceWith, left to
  // right; the search goes on after each inserted text and never looks into
  // it. Returns false, the line untouched, when the text does not occur.
  bool ApplyOne(const ReplaceStep& step, std::string* line);

 private:
  std::string result_;
};

// Tells whether an upper-cased text occurs in a line without regard to
// case; where it does not, no replacement of that text changes the line.
// It looks for one character of the text with memchr: one without case (a
// digit, a sign) where there is one, else the first letter in both cases.
class TextProbe {
 public:
  explicit TextProbe(std::string_view upper_text);

  // Most lines do not hold the character looked for; they are told apart
  // here, without a call.
  bool In(std::string_view line) const {
    if (text_.empty() || line.size() < text_.size()) return false;
    if (upper_ == lower_ && std::memchr(line.data() + anchor_, upper_, line.size() - text_.size() + 1) == nullptr) {
      return false;
    }
    return Search(line);
  }

 private:
  bool Search(std::string_view line) const;
  bool MatchesAt(std::string_view line, size_t start) const;

  std::string text_;
  size_t anchor_ = 0;  // the character looked for
  char upper_ = 0;
  char lower_ = 0;
};

// Tells, for a line, which of many texts may occur in it without searching
// the line for each: it looks the line's pairs and triples of characters
// (upper-cased) up among the beginnings of the texts, in one scan. A text it
// leaves out does not occur in the line; one it names may.
class ReplaceFilter {
 public:
  // `texts` upper-cased; an empty one never occurs.
  explicit ReplaceFilter(const std::vector<std::string_view>& texts);

  // The indexes into `texts` of those that may occur in `line`, ascending,
  // into *found (cleared first).
  void MayOccur(std::string_view line, std::vector<uint32_t>* found);

 private:
  void Note(uint32_t gram, std::vector<uint32_t>* found);

  // A bit for each beginning (its first one, two or three characters,
  // shorter texts giving shorter beginnings), folded into 2^16 places.
  std::vector<uint64_t> bits_;
  // The texts of each beginning, by the beginning tagged with its length.
  std::unordered_map<uint32_t, std::vector<uint32_t>> texts_of_;
  bool lengths_[4] = {false, false, false, false};
  // Which texts were named for the line being looked at.
  std::vector<uint32_t> seen_;
  uint32_t line_number_ = 0;
};

}  // namespace prask
