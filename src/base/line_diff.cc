#include "src/base/line_diff.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace prask {
namespace {

constexpr int kContext = 3;
constexpr char kNoNewline[] = "\\ No newline at end of file\n";

// Myers' search for the middle snake of the edit graph, with divide and
// conquer, on a[a0, a1) and b[b0, b1). The vectors of the search are freed
// before the halves are compared, so only one pair of them lives at a time.
class Myers {
 public:
  Myers(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, std::vector<bool>* a_deleted,
        std::vector<bool>* b_inserted, long max_cost)
      : a_(a), b_(b), a_deleted_(*a_deleted), b_inserted_(*b_inserted), max_cost_(max_cost) {}

  void Compare(long a0, long a1, long b0, long b1) {
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) ++a0, ++b0;
    while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) --a1, --b1;
    if (a0 == a1 || b0 == b1) {
      for (long i = a0; i < a1; ++i) a_deleted_[i] = true;
      for (long j = b0; j < b1; ++j) b_inserted_[j] = true;
      return;
    }
    long x = 0, y = 0;
    if (!Split(a0, a1, b0, b1, &x, &y)) {
      for (long i = a0; i < a1; ++i) a_deleted_[i] = true;
      for (long j = b0; j < b1; ++j) b_inserted_[j] = true;
      return;
    }
    Compare(a0, a0 + x, b0, b0 + y);
    Compare(a0 + x, a1, b0 + y, b1);
  }

 private:
  // Finds a point (x, y), relative to (a0, b0), that a shortest path passes
  // through; past max_cost_ edits, the furthest point reached instead.
  // False when no split helps (nothing in common).
  bool Split(long a0, long a1, long b0, long b1, long* split_x, long* split_y) {
    const long n = a1 - a0, m = b1 - b0;
    const long max_d = (n + m + 1) / 2;
    const long offset = max_d;
    const long length = 2 * max_d + 2;
    std::vector<long> forward(static_cast<size_t>(length), -1), backward(static_cast<size_t>(length), -1);
    forward[offset + 1] = 0;
    backward[offset + 1] = 0;
    const long delta = n - m;
    const bool front = (delta % 2) != 0;
    long k1_start = 0, k1_end = 0, k2_start = 0, k2_end = 0;
    long best_sum = -1, best_x = 0, best_y = 0;
    for (long d = 0; d < max_d; ++d) {
      if (d > max_cost_ && best_sum > 0 && best_sum < n + m) {
        *split_x = best_x;
        *split_y = best_y;
        return true;
      }
      for (long k1 = -d + k1_start; k1 <= d - k1_end; k1 += 2) {
        const long k1_offset = offset + k1;
        long x1 = (k1 == -d || (k1 != d && forward[k1_offset - 1] < forward[k1_offset + 1]))
                      ? forward[k1_offset + 1]
                      : forward[k1_offset - 1] + 1;
        long y1 = x1 - k1;
        while (x1 < n && y1 < m && a_[a0 + x1] == b_[b0 + y1]) ++x1, ++y1;
        forward[k1_offset] = x1;
        if (x1 > n) {
          k1_end += 2;
        } else if (y1 > m) {
          k1_start += 2;
        } else {
          if (x1 + y1 > best_sum) best_sum = x1 + y1, best_x = x1, best_y = y1;
          if (front) {
            const long k2_offset = offset + delta - k1;
            if (k2_offset >= 0 && k2_offset < length && backward[k2_offset] != -1 && x1 >= n - backward[k2_offset]) {
              *split_x = x1;
              *split_y = y1;
              return true;
            }
          }
        }
      }
      for (long k2 = -d + k2_start; k2 <= d - k2_end; k2 += 2) {
        const long k2_offset = offset + k2;
        long x2 = (k2 == -d || (k2 != d && backward[k2_offset - 1] < backward[k2_offset + 1]))
                      ? backward[k2_offset + 1]
                      : backward[k2_offset - 1] + 1;
        long y2 = x2 - k2;
        while (x2 < n && y2 < m && a_[a1 - x2 - 1] == b_[b1 - y2 - 1]) ++x2, ++y2;
        backward[k2_offset] = x2;
        if (x2 > n) {
          k2_end += 2;
        } else if (y2 > m) {
          k2_start += 2;
        } else if (!front) {
          const long k1_offset = offset + delta - k2;
          if (k1_offset >= 0 && k1_offset < length && forward[k1_offset] != -1) {
            const long x1 = forward[k1_offset];
            const long y1 = offset + x1 - k1_offset;
            if (x1 >= n - x2) {
              *split_x = x1;
              *split_y = y1;
              return true;
            }
          }
        }
      }
    }
    return false;
  }

  const std::vector<uint32_t>& a_;
  const std::vector<uint32_t>& b_;
  std::vector<bool>& a_deleted_;
  std::vector<bool>& b_inserted_;
  long max_cost_;
};

// Numbers lines: equal lines get equal numbers, counted from 0.
class LineNumbers {
 public:
  explicit LineNumbers(size_t expected) {
    size_t size = 16;
    while (size < 2 * expected) size *= 2;
    slots_.assign(size, 0);
  }

  uint32_t Of(std::string_view line) {
    const size_t hash = std::hash<std::string_view>()(line);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint32_t slot = slots_[i];
      if (slot == 0) {
        const uint32_t id = static_cast<uint32_t>(lines_.size());
        lines_.push_back(line);
        hashes_.push_back(hash);
        slots_[i] = id + 1;
        if (2 * lines_.size() > slots_.size()) Grow();
        return id;
      }
      if (hashes_[slot - 1] == hash && lines_[slot - 1] == line) return slot - 1;
    }
  }

  size_t count() const { return lines_.size(); }

 private:
  void Grow() {
    std::vector<uint32_t> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, 0);
    const size_t mask = slots_.size() - 1;
    for (uint32_t slot : old) {
      if (slot == 0) continue;
      size_t i = hashes_[slot - 1] & mask;
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<uint32_t> slots_;  // line number + 1, 0 for a free slot
  std::vector<std::string_view> lines_;
  std::vector<size_t> hashes_;
};

// Where each line of `text` starts, with the end of the text last.
std::vector<size_t> LineStarts(std::string_view text) {
  std::vector<size_t> starts;
  size_t pos = 0;
  while (pos < text.size()) {
    starts.push_back(pos);
    const size_t lf = text.find('\n', pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  starts.push_back(text.size());
  return starts;
}

std::string_view LineAt(std::string_view text, const std::vector<size_t>& starts, size_t i) {
  return text.substr(starts[i], starts[i + 1] - starts[i]);
}

// The longest chain of pairs increasing in both members; `pairs` is sorted
// by its first members (patience sorting).
std::vector<std::pair<uint32_t, uint32_t>> IncreasingChain(const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  std::vector<uint32_t> tails;        // per chain length: index of the pair ending the best chain
  std::vector<int64_t> previous(pairs.size(), -1);
  for (size_t i = 0; i < pairs.size(); ++i) {
    auto it = std::lower_bound(tails.begin(), tails.end(), pairs[i].second,
                               [&](uint32_t index, uint32_t value) { return pairs[index].second < value; });
    if (it != tails.begin()) previous[i] = *(it - 1);
    if (it == tails.end()) {
      tails.push_back(static_cast<uint32_t>(i));
    } else {
      *it = static_cast<uint32_t>(i);
    }
  }
  std::vector<std::pair<uint32_t, uint32_t>> chain;
  for (int64_t i = tails.empty() ? -1 : static_cast<int64_t>(tails.back()); i >= 0; i = previous[static_cast<size_t>(i)]) {
    chain.push_back(pairs[static_cast<size_t>(i)]);
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

void AppendLine(std::string* out, char mark, std::string_view line) {
  out->push_back(mark);
  out->append(line);
  if (line.empty() || line.back() != '\n') out->append("\n").append(kNoNewline);
}

// "start,count" of a hunk side as diff -u writes it.
std::string Range(size_t start, size_t count) {
  if (count == 1) return std::to_string(start + 1);
  return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

}  // namespace

void ShortestEdit(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, std::vector<bool>* a_deleted,
                  std::vector<bool>* b_inserted) {
  a_deleted->assign(a.size(), false);
  b_inserted->assign(b.size(), false);
  Myers(a, b, a_deleted, b_inserted, std::numeric_limits<long>::max())
      .Compare(0, static_cast<long>(a.size()), 0, static_cast<long>(b.size()));
}

void DiffLines(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, std::vector<bool>* a_deleted,
               std::vector<bool>* b_inserted) {
  a_deleted->assign(a.size(), false);
  b_inserted->assign(b.size(), false);
  uint32_t numbers = 0;
  for (uint32_t id : a) numbers = std::max(numbers, id + 1);
  for (uint32_t id : b) numbers = std::max(numbers, id + 1);
  // Occurrences per line, counted up to 2, and where a line stands in b.
  std::vector<uint8_t> in_a(numbers, 0), in_b(numbers, 0);
  std::vector<uint32_t> where_in_b(numbers, 0);
  for (uint32_t id : a) in_a[id] = static_cast<uint8_t>(std::min(in_a[id] + 1, 2));
  for (size_t j = 0; j < b.size(); ++j) {
    in_b[b[j]] = static_cast<uint8_t>(std::min(in_b[b[j]] + 1, 2));
    where_in_b[b[j]] = static_cast<uint32_t>(j);
  }
  std::vector<std::pair<uint32_t, uint32_t>> unique;
  for (size_t i = 0; i < a.size(); ++i) {
    if (in_b[a[i]] == 0) (*a_deleted)[i] = true;
    if (in_a[a[i]] == 1 && in_b[a[i]] == 1) unique.emplace_back(static_cast<uint32_t>(i), where_in_b[a[i]]);
  }
  for (size_t j = 0; j < b.size(); ++j) {
    if (in_a[b[j]] == 0) (*b_inserted)[j] = true;
  }
  std::vector<std::pair<uint32_t, uint32_t>> anchors = IncreasingChain(unique);
  anchors.emplace_back(static_cast<uint32_t>(a.size()), static_cast<uint32_t>(b.size()));

  // Between two anchors, the lines not yet known to change are compared.
  std::vector<uint32_t> part_a, part_b;
  std::vector<size_t> at_a, at_b;
  std::vector<bool> deleted, inserted;
  size_t i = 0, j = 0;
  for (const auto& [anchor_a, anchor_b] : anchors) {
    part_a.clear(), part_b.clear(), at_a.clear(), at_b.clear();
    for (; i < anchor_a; ++i) {
      if (!(*a_deleted)[i]) part_a.push_back(a[i]), at_a.push_back(i);
    }
    for (; j < anchor_b; ++j) {
      if (!(*b_inserted)[j]) part_b.push_back(b[j]), at_b.push_back(j);
    }
    if (!part_a.empty() || !part_b.empty()) {
      deleted.assign(part_a.size(), false);
      inserted.assign(part_b.size(), false);
      // Past this many edits a part is cut where the search got furthest:
      // the diff may then be a little longer than it must, but a file of
      // few distinct lines, reordered, takes seconds rather than hours.
      const long max_cost = std::max(256L, static_cast<long>(std::sqrt(double(part_a.size() + part_b.size()))));
      Myers(part_a, part_b, &deleted, &inserted, max_cost)
          .Compare(0, static_cast<long>(part_a.size()), 0, static_cast<long>(part_b.size()));
      for (size_t k = 0; k < part_a.size(); ++k) (*a_deleted)[at_a[k]] = deleted[k];
      for (size_t k = 0; k < part_b.size(); ++k) (*b_inserted)[at_b[k]] = inserted[k];
    }
    ++i, ++j;  // the anchor stays
  }
}

std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view old_name,
                        std::string_view new_name) {
  if (before == after) return std::string();
  const std::vector<size_t> starts_a = LineStarts(before), starts_b = LineStarts(after);
  const size_t n = starts_a.size() - 1, m = starts_b.size() - 1;
  std::vector<uint32_t> a(n), b(m);
  {
    LineNumbers numbers(n + m);
    for (size_t i = 0; i < n; ++i) a[i] = numbers.Of(LineAt(before, starts_a, i));
    for (size_t j = 0; j < m; ++j) b[j] = numbers.Of(LineAt(after, starts_b, j));
  }
  std::vector<bool> deleted, inserted;
  DiffLines(a, b, &deleted, &inserted);

  std::string out;
  out.append("--- ").append(old_name).append("\n+++ ").append(new_name).append("\n");
  // Walk both texts together; a hunk runs from 3 lines before a change to 3
  // lines after the last change that is no more than 6 kept lines from the
  // one before.
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && !deleted[i] && !inserted[j]) {
      ++i, ++j;
      continue;
    }
    // A change at (i, j): find where its hunk ends.
    const size_t back = std::min<size_t>(kContext, std::min(i, j));
    const size_t hunk_a = i - back, hunk_b = j - back;
    size_t end_a = i, end_b = j;
    for (;;) {
      while ((end_a < n && deleted[end_a]) || (end_b < m && inserted[end_b])) {
        if (end_a < n && deleted[end_a]) ++end_a;
        if (end_b < m && inserted[end_b]) ++end_b;
      }
      // Kept lines after the change, up to the next change.
      size_t kept = 0;
      while (end_a + kept < n && end_b + kept < m && !deleted[end_a + kept] && !inserted[end_b + kept]) ++kept;
      const bool more = end_a + kept < n || end_b + kept < m;
      if (more && kept <= 2 * kContext) {
        end_a += kept, end_b += kept;
        continue;
      }
      const size_t tail = std::min<size_t>(kContext, kept);
      end_a += tail, end_b += tail;
      break;
    }
    out.append("@@ -").append(Range(hunk_a, end_a - hunk_a)).append(" +").append(Range(hunk_b, end_b - hunk_b));
    out.append(" @@\n");
    size_t x = hunk_a, y = hunk_b;
    while (x < end_a || y < end_b) {
      if (x < end_a && deleted[x]) {
        AppendLine(&out, '-', LineAt(before, starts_a, x++));
      } else if (y < end_b && inserted[y]) {
        AppendLine(&out, '+', LineAt(after, starts_b, y++));
      } else {
        AppendLine(&out, ' ', LineAt(before, starts_a, x++));
        ++y;
      }
    }
    i = end_a, j = end_b;
  }
  return out;
}

}  // namespace prask
