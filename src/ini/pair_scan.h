// Tells which lines of a block of text may hold one of the replacement
// texts, by looking over the block at once rather than into each line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace prask {

// Each text is known by a pair of its characters that stand next to each
// other (one character for a text of one), chosen to be rare in INI files;
// the block is searched for all the pairs at once, sixteen places at a time
// where the processor can, and a line holds none of the texts when no pair
// starts in it. Letters count in both cases, so the scan serves texts
// compared with and without regard to case alike; a line it names may still
// hold none of them. Its cost is that of one look per pair and place, so it
// takes texts with few distinct pairs only (usable()).
class PairScan {
 public:
  // The most distinct pairs looked for at once.
  static constexpr size_t kMaxPairs = 8;

  // `texts`: what the lines are searched for (an empty text never occurs).
  explicit PairScan(const std::vector<std::string_view>& texts);

  // False when the texts need more than kMaxPairs pairs: every line may
  // then hold one.
  bool usable() const { return usable_; }

  // False when no text can occur in `line`. The bytes from line.data() up
  // to `held_end` (the line, its line end and what follows it) must stay
  // readable and unchanged until Forget(); the scan looks ahead into them,
  // so that the lines after it, asked in order, cost a comparison each.
  bool MayHold(std::string_view line, const char* held_end) {
    return NextFrom(line.data(), held_end) < line.data() + line.size();
  }

  // The first place at or after `from`, and before `held_end`, where a
  // pair starts, or `held_end`; with the bytes as for MayHold.
  const char* NextFrom(const char* from, const char* held_end) {
    if (from < from_ || from > next_ || held_end != held_end_) {
      from_ = from;
      held_end_ = held_end;
      next_ = Next(from, held_end);
    }
    return next_;
  }

  // The bytes looked ahead into may change from now on.
  void Forget() {
    from_ = nullptr;
    next_ = nullptr;
    held_end_ = nullptr;
  }

 private:
  // The first place in [from, end) where a pair starts (a pair's second
  // character must be before `end`; a pair at the last place counts when
  // its first character matches), or `end`.
  const char* Next(const char* from, const char* end) const;
  // Next where the processor has AVX2: from *at on, by 32 places.
  const char* NextBy32(const char** at, const char* end) const;

  struct Pair {
    uint8_t first;   // folded
    uint8_t second;  // folded; any character when `mask` is 0
    uint8_t mask;
  };

  std::vector<Pair> pairs_;
  bool usable_ = true;
  // [from_, next_) holds no pair; next_ is the place of one, or held_end_.
  const char* from_ = nullptr;
  const char* next_ = nullptr;
  const char* held_end_ = nullptr;
};

}  // namespace prask
