// Line diffs of two texts and their unified form, as `diff -u` and `patch`
// read it. Memory stays linear in the size of the texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace prask {

// Marks the lines of `a` that a shortest edit script from `a` to `b`
// deletes and the lines of `b` that it inserts (Myers' algorithm in linear
// space: time grows with the lengths times the number of edits). Lines are
// given as numbers, equal numbers for equal lines.
void ShortestEdit(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, std::vector<bool>* a_deleted,
                  std::vector<bool>* b_inserted);

// The lines of a text: each ends after its LF, a last line without LF
// counts. Views into `text`, which must outlive it.
class TextLines {
 public:
  explicit TextLines(std::string_view text);
  size_t size() const { return starts_.size() - 1; }
  std::string_view operator[](size_t i) const { return text_.substr(starts_[i], starts_[i + 1] - starts_[i]); }

 private:
  std::string_view text_;
  std::vector<size_t> starts_;  // where each line starts, and the end of the text last
};

// As ShortestEdit, and as short where the changes lie apart, in time and
// memory linear in the texts for the edits a line pass makes (lines
// changed, deleted or added in place, the order kept): the texts are walked
// together while their lines are equal; at a difference the nearest point
// where both go on with a few equal lines is looked for in a window that
// grows until it holds one, and ShortestEdit compares what lies between.
void DiffLines(const TextLines& a, const TextLines& b, std::vector<bool>* a_deleted, std::vector<bool>* b_inserted);

// The unified diff from `before` to `after` with three lines of context,
// under the headers "--- " + `old_name` and "+++ " + `new_name`. Lines end at
// LF and are shown byte for byte, a CR before the LF included; a last line
// without LF is followed by "\ No newline at end of file". Empty when the
// texts are equal.
std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view old_name,
                        std::string_view new_name);

// UnifiedDiff handed to `out` piece by piece, so that a large diff is never
// held whole. Returns false, with nothing written, when the texts are equal.
bool WriteUnifiedDiff(std::string_view before, std::string_view after, std::string_view old_name,
                      std::string_view new_name, const std::function<void(std::string_view)>& out);

}  // namespace prask
