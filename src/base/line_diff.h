// Line diffs of two texts and their unified form, as `diff -u` and `patch`
// read it. Memory stays linear in the size of the texts.
#pragma once

#include <cstdint>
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

// As ShortestEdit, and about as short, but in close to linear time for the
// edits a configuration tool makes: lines found in only one of the texts are
// changed for certain, and lines that occur once in each text, in the same
// order, stay and cut the rest into small parts for ShortestEdit.
void DiffLines(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, std::vector<bool>* a_deleted,
               std::vector<bool>* b_inserted);

// The unified diff from `before` to `after` with three lines of context,
// under the headers "--- " + `old_name` and "+++ " + `new_name`. Lines end at
// LF and are shown byte for byte, a CR before the LF included; a last line
// without LF is followed by "\ No newline at end of file". Empty when the
// texts are equal.
std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view old_name,
                        std::string_view new_name);

}  // namespace prask
