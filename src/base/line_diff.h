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

// Writes the unified diff from `before` to `after` to `out`, piece by piece
// so that it is never held whole: three lines of context, under the headers
// "--- " + `old_name` and "+++ " + `new_name`. Lines end at LF and are shown
// byte for byte, a CR before the LF included; a last line without LF is
// followed by "\ No newline at end of file". Returns false, with nothing
// written, when the texts are equal. The texts are walked together a block
// of bytes at a time while they are equal; at a difference the nearest point
// where both go on with a few equal lines again is looked for, first line
// pair by line pair, then in a window that grows until it holds one, and
// ShortestEdit compares what lies between. So time and memory stay linear in
// the texts for the edits a line pass makes (lines changed, deleted or added
// in place, the order kept), and the diff is as short as can be where the
// changes lie apart.
bool WriteUnifiedDiff(std::string_view before, std::string_view after, std::string_view old_name,
                      std::string_view new_name, const std::function<void(std::string_view)>& out);

}  // namespace prask
