#include "src/base/line_diff.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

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

// Lines that must be equal in a row, after a difference, for the texts to
// count as going on together again there.
constexpr size_t kSyncLines = 3;
// Up to this many lines skipped in both texts together, the nearest such
// point is looked for line pair by line pair, nearest first; past it, in a
// window of each text that grows fourfold while it holds none.
constexpr size_t kNearCost = 24;
constexpr size_t kFirstWindow = 256;

// Past this many edits a part is cut where the search got furthest: the
// diff may then be a little longer than it must, but texts of few distinct
// lines, reordered, take seconds rather than hours.
long CostLimit(size_t lines) { return std::max(256L, static_cast<long>(std::sqrt(static_cast<double>(lines)))); }

class Differ {
 public:
  Differ(const TextLines& a, const TextLines& b, std::vector<bool>* a_deleted, std::vector<bool>* b_inserted)
      : a_(a), b_(b), a_deleted_(*a_deleted), b_inserted_(*b_inserted) {}

  void Run() {
    const size_t n = a_.size(), m = b_.size();
    size_t i = 0, j = 0;
    for (;;) {
      while (i < n && j < m && a_[i] == b_[j]) ++i, ++j;
      if (i == n && j == m) return;
      size_t p = n, q = m;
      if (FindNearSync(i, j, &p, &q)) {
        CompareGap(i, p, j, q);
        i = p, j = q;
        continue;
      }
      for (size_t window = kFirstWindow;; window *= 4) {
        if (FindSync(i, j, window, &p, &q)) break;
        if (i + window >= n && j + window >= m) {
          p = n, q = m;
          break;
        }
      }
      CompareGap(i, p, j, q);
      i = p, j = q;
    }
  }

 private:
  // True when both texts go on together from (p, q): kSyncLines equal lines,
  // or equal lines up to the end of both.
  bool GoOnTogether(size_t p, size_t q) const {
    for (size_t t = 0; t < kSyncLines; ++t, ++p, ++q) {
      const bool a_end = p == a_.size(), b_end = q == b_.size();
      if (a_end || b_end) return a_end && b_end;
      if (a_[p] != b_[q]) return false;
    }
    return true;
  }

  // The point (p, q) where both texts go on together that skips the fewest
  // lines from (i, j), when it skips at most kNearCost; the end of both
  // texts counts.
  bool FindNearSync(size_t i, size_t j, size_t* p_out, size_t* q_out) const {
    const size_t n = a_.size(), m = b_.size();
    for (size_t cost = 1; cost <= kNearCost; ++cost) {
      for (size_t skip_a = 0; skip_a <= cost; ++skip_a) {
        const size_t p = i + skip_a, q = j + cost - skip_a;
        if (p > n || q > m) continue;
        const bool at_end = p == n && q == m;
        if (at_end || (p < n && q < m && a_[p] == b_[q] && GoOnTogether(p, q))) {
          *p_out = p, *q_out = q;
          return true;
        }
      }
    }
    return false;
  }

  // The point (p, q) nearest to (i, j), counted in lines skipped in both
  // texts, within `window` lines of each where they go on together; the end
  // of both texts counts when the window reaches it.
  bool FindSync(size_t i, size_t j, size_t window, size_t* p_out, size_t* q_out) {
    const size_t end_a = std::min(a_.size(), i + window), end_b = std::min(b_.size(), j + window);
    // Each line of b's window, with its positions in ascending order.
    first_.clear();
    next_.assign(end_b - j, kNone32);
    for (size_t q = end_b; q-- > j;) {
      auto [it, added] = first_.emplace(b_[q], static_cast<uint32_t>(q - j));
      if (!added) {
        next_[q - j] = it->second;
        it->second = static_cast<uint32_t>(q - j);
      }
    }
    size_t best = kNone;
    if (end_a == a_.size() && end_b == b_.size()) {
      best = (end_a - i) + (end_b - j);
      *p_out = end_a, *q_out = end_b;
    }
    for (size_t p = i; p < end_a && p - i < best; ++p) {
      auto found = first_.find(a_[p]);
      if (found == first_.end()) continue;
      for (uint32_t at = found->second; at != kNone32; at = next_[at]) {
        const size_t q = j + at;
        const size_t cost = (p - i) + (q - j);
        if (cost >= best) break;
        if (GoOnTogether(p, q)) {
          best = cost;
          *p_out = p, *q_out = q;
          break;
        }
      }
    }
    return best != kNone;
  }

  // Marks a[i, p) and b[j, q) as a shortest edit script between them does.
  void CompareGap(size_t i, size_t p, size_t j, size_t q) {
    numbers_.clear();
    part_a_.clear(), part_b_.clear();
    auto number = [&](std::string_view line) {
      return numbers_.emplace(line, static_cast<uint32_t>(numbers_.size())).first->second;
    };
    for (size_t k = i; k < p; ++k) part_a_.push_back(number(a_[k]));
    for (size_t k = j; k < q; ++k) part_b_.push_back(number(b_[k]));
    deleted_.assign(part_a_.size(), false);
    inserted_.assign(part_b_.size(), false);
    Myers(part_a_, part_b_, &deleted_, &inserted_, CostLimit(part_a_.size() + part_b_.size()))
        .Compare(0, static_cast<long>(part_a_.size()), 0, static_cast<long>(part_b_.size()));
    for (size_t k = 0; k < part_a_.size(); ++k) a_deleted_[i + k] = deleted_[k];
    for (size_t k = 0; k < part_b_.size(); ++k) b_inserted_[j + k] = inserted_[k];
  }

  static constexpr uint32_t kNone32 = std::numeric_limits<uint32_t>::max();
  static constexpr size_t kNone = std::numeric_limits<size_t>::max();

  const TextLines& a_;
  const TextLines& b_;
  std::vector<bool>& a_deleted_;
  std::vector<bool>& b_inserted_;
  // Reused from one difference to the next.
  std::unordered_map<std::string_view, uint32_t> first_;
  std::vector<uint32_t> next_;
  std::unordered_map<std::string_view, uint32_t> numbers_;
  std::vector<uint32_t> part_a_, part_b_;
  std::vector<bool> deleted_, inserted_;
};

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

TextLines::TextLines(std::string_view text) : text_(text) {
  size_t pos = 0;
  while (pos < text.size()) {
    starts_.push_back(pos);
    const size_t lf = text.find('\n', pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  starts_.push_back(text.size());
}

void DiffLines(const TextLines& a, const TextLines& b, std::vector<bool>* a_deleted, std::vector<bool>* b_inserted) {
  a_deleted->assign(a.size(), false);
  b_inserted->assign(b.size(), false);
  Differ(a, b, a_deleted, b_inserted).Run();
}

std::string UnifiedDiff(std::string_view before, std::string_view after, std::string_view old_name,
                        std::string_view new_name) {
  std::string diff;
  WriteUnifiedDiff(before, after, old_name, new_name, [&](std::string_view piece) { diff.append(piece); });
  return diff;
}

bool WriteUnifiedDiff(std::string_view before, std::string_view after, std::string_view old_name,
                      std::string_view new_name, const std::function<void(std::string_view)>& sink) {
  if (before == after) return false;
  const TextLines a(before), b(after);
  const size_t n = a.size(), m = b.size();
  std::vector<bool> deleted, inserted;
  DiffLines(a, b, &deleted, &inserted);

  constexpr size_t kPiece = 1 << 16;
  std::string out;
  out.reserve(2 * kPiece);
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
      if (out.size() >= kPiece) {
        sink(out);
        out.clear();
      }
      if (x < end_a && deleted[x]) {
        AppendLine(&out, '-', a[x++]);
      } else if (y < end_b && inserted[y]) {
        AppendLine(&out, '+', b[y++]);
      } else {
        AppendLine(&out, ' ', a[x++]);
        ++y;
      }
    }
    i = end_a, j = end_b;
  }
  sink(out);
  return true;
}

}  // namespace prask
