#include "src/base/line_diff.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The number of LF bytes in data[0, size), eight bytes at a time.
size_t CountLineEnds(const char* data, size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
  size_t count = 0, k = 0;
  for (; k + 8 <= size; k += 8) {
    uint64_t word;
    std::memcpy(&word, data + k, 8);
    const uint64_t x = word ^ (kOnes * '\n');  // a zero byte where an LF was
    const uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
    // One bit per LF, at the top of its byte: summed into the top byte.
    count += static_cast<size_t>(((zero >> 7) * kOnes) >> 56);
  }
  for (; k < size; ++k) count += data[k] == '\n';
  return count;
}

// The last LF in data[0, size), or null.
const char* LastLineEnd(const char* data, size_t size) {
  for (size_t k = size; k-- > 0;) {
    if (data[k] == '\n') return data + k;
  }
  return nullptr;
}

// How many leading bytes of a and b, both at least `size` long, are equal.
size_t EqualBytes(const char* a, const char* b, size_t size) {
  constexpr size_t kBlock = 256;
  size_t k = 0;
  while (k + kBlock <= size && std::memcmp(a + k, b + k, kBlock) == 0) k += kBlock;
  while (k < size && a[k] == b[k]) ++k;
  return k;
}

// The lines of a text from some line on, indexed as far as they are asked
// for. Line numbers count from the start of the text.
class LineWindow {
 public:
  explicit LineWindow(std::string_view text) : text_(text) {}

  // The window starts at line `line`, which starts at byte `pos`.
  void Reset(size_t line, size_t pos) {
    first_ = line;
    starts_.assign(1, pos);
  }

  // min(`line`, the number of lines of the text); lines up to it are indexed.
  size_t Limit(size_t line) {
    while (first_ + starts_.size() <= line + 1 && starts_.back() < text_.size()) {
      const size_t lf = text_.find('\n', starts_.back());
      starts_.push_back(lf == std::string_view::npos ? text_.size() : lf + 1);
    }
    return std::min(line, first_ + starts_.size() - 1);
  }
  bool Exists(size_t line) { return Limit(line + 1) > line; }
  // Line `line` (an existing one, at or after the window's first).
  std::string_view operator[](size_t line) {
    Limit(line + 1);
    const size_t k = line - first_;
    return text_.substr(starts_[k], starts_[k + 1] - starts_[k]);
  }
  // Where line `line` starts (the end of the text for the line after the last).
  size_t Start(size_t line) {
    Limit(line);
    return starts_[line - first_];
  }

 private:
  std::string_view text_;
  size_t first_ = 0;
  std::vector<size_t> starts_;  // where lines first_, first_ + 1, ... start; the end last once reached
};

// One place where the texts differ: lines a[i, p) and b[j, q), each marked
// as a shortest edit script between them marks it.
struct Gap {
  size_t i, p, j, q;
};

// Finds the differences of two texts one after the other: equal stretches
// are passed over a block of bytes at a time, and at a difference the
// nearest point where both go on together is looked for (nearest first,
// then in a growing window) and what lies between is compared with
// ShortestEdit.
class Differ {
 public:
  Differ(std::string_view a, std::string_view b) : a_(a), b_(b), lines_a_(a), lines_b_(b) {}

  // Passes over the equal lines from the current place; returns how many.
  size_t SkipEqual() {
    const size_t left_a = a_.size() - pos_a_, left_b = b_.size() - pos_b_;
    const size_t equal = EqualBytes(a_.data() + pos_a_, b_.data() + pos_b_, std::min(left_a, left_b));
    size_t length;  // of the equal whole lines
    size_t lines;
    if (equal == left_a && equal == left_b) {
      length = equal;
      lines = CountLineEnds(a_.data() + pos_a_, equal) + (equal > 0 && a_.back() != '\n');
    } else {
      const char* last = LastLineEnd(a_.data() + pos_a_, equal);
      if (last == nullptr) return 0;
      length = static_cast<size_t>(last - (a_.data() + pos_a_)) + 1;
      lines = CountLineEnds(a_.data() + pos_a_, length);
    }
    pos_a_ += length, pos_b_ += length;
    line_a_ += lines, line_b_ += lines;
    return lines;
  }

  bool AtEnd() const { return pos_a_ == a_.size() && pos_b_ == b_.size(); }
  size_t line_a() const { return line_a_; }
  size_t line_b() const { return line_b_; }
  size_t pos_a() const { return pos_a_; }
  size_t pos_b() const { return pos_b_; }

  // At a difference: the gap up to where the texts go on together, its
  // lines marked in deleted() and inserted() (from its first line on).
  Gap NextGap() {
    const size_t i = line_a_, j = line_b_;
    lines_a_.Reset(i, pos_a_);
    lines_b_.Reset(j, pos_b_);
    size_t p = 0, q = 0;
    if (!FindNearSync(i, j, &p, &q)) {
      for (size_t window = kFirstWindow;; window *= 4) {
        if (FindSync(i, j, window, &p, &q)) break;
      }
    }
    Compare(i, p, j, q);
    line_a_ = p, line_b_ = q;
    pos_a_ = lines_a_.Start(p), pos_b_ = lines_b_.Start(q);
    return {i, p, j, q};
  }

  const std::vector<bool>& deleted() const { return deleted_; }
  const std::vector<bool>& inserted() const { return inserted_; }
  // Lines of the last gap and of what follows it.
  LineWindow& lines_a() { return lines_a_; }
  LineWindow& lines_b() { return lines_b_; }

 private:
  // True when both texts go on together from (p, q): kSyncLines equal lines,
  // or equal lines up to the end of both.
  bool GoOnTogether(size_t p, size_t q) {
    for (size_t t = 0; t < kSyncLines; ++t, ++p, ++q) {
      const bool a_end = !lines_a_.Exists(p), b_end = !lines_b_.Exists(q);
      if (a_end || b_end) return a_end && b_end;
      if (lines_a_[p] != lines_b_[q]) return false;
    }
    return true;
  }

  // The point (p, q) where both texts go on together that skips the fewest
  // lines from (i, j), when it skips at most kNearCost; the end of both
  // texts counts.
  bool FindNearSync(size_t i, size_t j, size_t* p_out, size_t* q_out) {
    for (size_t cost = 1; cost <= kNearCost; ++cost) {
      for (size_t skip_a = 0; skip_a <= cost; ++skip_a) {
        const size_t p = i + skip_a, q = j + cost - skip_a;
        // Lines are indexed only as far as the search gets.
        if (lines_a_.Limit(p) < p || lines_b_.Limit(q) < q) continue;
        const bool a_end = !lines_a_.Exists(p), b_end = !lines_b_.Exists(q);
        if ((a_end && b_end) || (!a_end && !b_end && lines_a_[p] == lines_b_[q] && GoOnTogether(p, q))) {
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
    const size_t end_a = lines_a_.Limit(i + window), end_b = lines_b_.Limit(j + window);
    const bool ends = !lines_a_.Exists(end_a) && !lines_b_.Exists(end_b);
    // Each line of b's window, with its positions in ascending order.
    first_.clear();
    next_.assign(end_b - j, kNone32);
    for (size_t q = end_b; q-- > j;) {
      auto [it, added] = first_.emplace(lines_b_[q], static_cast<uint32_t>(q - j));
      if (!added) {
        next_[q - j] = it->second;
        it->second = static_cast<uint32_t>(q - j);
      }
    }
    size_t best = kNone;
    if (ends) {
      best = (end_a - i) + (end_b - j);
      *p_out = end_a, *q_out = end_b;
    }
    for (size_t p = i; p < end_a && p - i < best; ++p) {
      auto found = first_.find(lines_a_[p]);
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
  void Compare(size_t i, size_t p, size_t j, size_t q) {
    // The common gaps, a line changed, added or removed, need no search:
    // the sync search has made sure that a[i] and b[j] differ.
    if (p - i <= 1 && q - j <= 1) {
      deleted_.assign(p - i, true);
      inserted_.assign(q - j, true);
      return;
    }
    numbers_.clear();
    part_a_.clear(), part_b_.clear();
    auto number = [&](std::string_view line) {
      return numbers_.emplace(line, static_cast<uint32_t>(numbers_.size())).first->second;
    };
    for (size_t k = i; k < p; ++k) part_a_.push_back(number(lines_a_[k]));
    for (size_t k = j; k < q; ++k) part_b_.push_back(number(lines_b_[k]));
    deleted_.assign(part_a_.size(), false);
    inserted_.assign(part_b_.size(), false);
    Myers(part_a_, part_b_, &deleted_, &inserted_, CostLimit(part_a_.size() + part_b_.size()))
        .Compare(0, static_cast<long>(part_a_.size()), 0, static_cast<long>(part_b_.size()));
  }

  static constexpr uint32_t kNone32 = std::numeric_limits<uint32_t>::max();
  static constexpr size_t kNone = std::numeric_limits<size_t>::max();

  std::string_view a_, b_;
  size_t pos_a_ = 0, pos_b_ = 0;    // where the current lines start
  size_t line_a_ = 0, line_b_ = 0;  // their numbers
  LineWindow lines_a_, lines_b_;
  // Reused from one difference to the next.
  std::unordered_map<std::string_view, uint32_t> first_;
  std::vector<uint32_t> next_;
  std::unordered_map<std::string_view, uint32_t> numbers_;
  std::vector<uint32_t> part_a_, part_b_;
  std::vector<bool> deleted_, inserted_;
};

// The `count` lines of `text` from byte `pos` on (fewer at its end), with
// `mark` in front of each.
size_t AppendLinesFrom(std::string* out, char mark, std::string_view text, size_t pos, size_t count) {
  size_t done = 0;
  for (; done < count && pos < text.size(); ++done) {
    const size_t lf = text.find('\n', pos);
    const size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    AppendLine(out, mark, text.substr(pos, end - pos));
    pos = end;
  }
  return done;
}

// Where the `count` lines before byte `pos` (a line start, after at least
// `count` lines) begin.
size_t StartOfLinesBefore(std::string_view text, size_t pos, size_t count) {
  for (; count > 0; --count) {
    // pos - 1 is the LF that ends the line before.
    const char* lf = LastLineEnd(text.data(), pos - 1);
    pos = lf == nullptr ? 0 : static_cast<size_t>(lf - text.data()) + 1;
  }
  return pos;
}

// A hunk being written: its lines so far, and where it starts and how many
// lines of each text it holds.
struct Hunk {
  bool open = false;
  size_t start_a = 0, start_b = 0, count_a = 0, count_b = 0;
  std::string body;
};

}  // namespace

void ShortestEdit(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, std::vector<bool>* a_deleted,
                  std::vector<bool>* b_inserted) {
  a_deleted->assign(a.size(), false);
  b_inserted->assign(b.size(), false);
  Myers(a, b, a_deleted, b_inserted, std::numeric_limits<long>::max())
      .Compare(0, static_cast<long>(a.size()), 0, static_cast<long>(b.size()));
}

bool WriteUnifiedDiff(std::string_view before, std::string_view after, std::string_view old_name,
                      std::string_view new_name, const std::function<void(std::string_view)>& sink) {
  if (before == after) return false;
  constexpr size_t kPiece = 1 << 16;
  std::string out;
  out.reserve(2 * kPiece);
  out.append("--- ").append(old_name).append("\n+++ ").append(new_name).append("\n");
  Hunk hunk;
  auto close_hunk = [&] {
    out.append("@@ -").append(Range(hunk.start_a, hunk.count_a));
    out.append(" +").append(Range(hunk.start_b, hunk.count_b)).append(" @@\n");
    out.append(hunk.body);
    hunk.body.clear();
    hunk.open = false;
    if (out.size() >= kPiece) {
      sink(out);
      out.clear();
    }
  };
  // A hunk runs from 3 lines before a gap to 3 lines after the last gap
  // that follows the one before it with no more than 6 equal lines between.
  Differ differ(before, after);
  for (;;) {
    const size_t kept_from = differ.pos_a();
    const size_t kept = differ.SkipEqual();
    if (hunk.open) {
      const bool last = differ.AtEnd();
      const size_t shown = (!last && kept <= 2 * kContext) ? kept : std::min<size_t>(kept, kContext);
      AppendLinesFrom(&hunk.body, ' ', before, kept_from, shown);
      hunk.count_a += shown, hunk.count_b += shown;
      if (shown != kept || last) close_hunk();
    }
    if (differ.AtEnd()) break;
    if (!hunk.open) {
      const size_t context = std::min<size_t>(kContext, differ.line_a());
      hunk.open = true;
      hunk.start_a = differ.line_a() - context, hunk.start_b = differ.line_b() - context;
      hunk.count_a = hunk.count_b = context;
      AppendLinesFrom(&hunk.body, ' ', before, StartOfLinesBefore(before, differ.pos_a(), context), context);
    }
    const Gap gap = differ.NextGap();
    const std::vector<bool>& deleted = differ.deleted();
    const std::vector<bool>& inserted = differ.inserted();
    LineWindow& a = differ.lines_a();
    LineWindow& b = differ.lines_b();
    size_t x = gap.i, y = gap.j;
    while (x < gap.p || y < gap.q) {
      if (x < gap.p && deleted[x - gap.i]) {
        AppendLine(&hunk.body, '-', a[x++]);
      } else if (y < gap.q && inserted[y - gap.j]) {
        AppendLine(&hunk.body, '+', b[y++]);
      } else {
        AppendLine(&hunk.body, ' ', a[x++]);
        ++y;
      }
    }
    hunk.count_a += gap.p - gap.i, hunk.count_b += gap.q - gap.j;
    if (differ.AtEnd()) close_hunk();
  }
  sink(out);
  return true;
}

}  // namespace prask
