#include "src/ini/pair_scan.h"

#include "src/ini/vector_scan.h"

namespace prask {
namespace {

// Setting bit 5 makes every letter small; some other characters meet that
// way too, which costs a look into a line now and then, never a text.
constexpr uint8_t kFold = 0x20;

uint8_t Folded(char c) { return static_cast<uint8_t>(static_cast<uint8_t>(c) | kFold); }

// How often a folded character is met in INI files, roughly: the pair
// chosen for a text is the one that is met least, so that few lines are
// looked into.
int Commonness(uint8_t c) {
  switch (c) {
    case ' ' | kFold:
    case '=' | kFold:
    case '\t' | kFold:
      return 8;
    case 'e':
    case 'a':
    case 'i':
    case 'o':
    case 'n':
    case 'r':
    case 's':
    case 't':
    case 'l':
      return 6;
    default:
      break;
  }
  if (c >= 'a' && c <= 'z') return 4;
  if (c >= '0' && c <= '9') return 3;
  return 2;
}

}  // namespace

#if defined(PRASK_AVX2)
// Next, thirty-two places at a time, from *at on while 33 bytes are left
// before `end`; *at is left where it stopped looking.
__attribute__((target("avx2"))) const char* PairScan::NextBy32(const char** at_io, const char* end) const {
  const __m256i fold = _mm256_set1_epi8(static_cast<char>(kFold));
  __m256i firsts[kMaxPairs];
  __m256i seconds[kMaxPairs];
  __m256i masks[kMaxPairs];
  const size_t count = pairs_.size();
  for (size_t k = 0; k < count; ++k) {
    firsts[k] = _mm256_set1_epi8(static_cast<char>(pairs_[k].first));
    seconds[k] = _mm256_set1_epi8(static_cast<char>(pairs_[k].second));
    masks[k] = _mm256_set1_epi8(static_cast<char>(pairs_[k].mask));
  }
  const char* at = *at_io;
  for (; end - at > 32; at += 32) {
    const __m256i here = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), fold);
    const __m256i next = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), fold);
    __m256i hits = _mm256_setzero_si256();
    for (size_t k = 0; k < count; ++k) {
      const __m256i second = _mm256_cmpeq_epi8(_mm256_and_si256(next, masks[k]), seconds[k]);
      hits = _mm256_or_si256(hits, _mm256_and_si256(_mm256_cmpeq_epi8(here, firsts[k]), second));
    }
    const unsigned bits = static_cast<unsigned>(_mm256_movemask_epi8(hits));
    if (bits != 0) {
      *at_io = at;
      return at + __builtin_ctz(bits);
    }
  }
  *at_io = at;
  return nullptr;
}
#endif

PairScan::PairScan(const std::vector<std::string_view>& texts) {
  for (std::string_view text : texts) {
    if (text.empty()) continue;
    Pair best{Folded(text[0]), 0, 0};
    if (text.size() >= 2) {
      int best_cost = 0;
      for (size_t i = 0; i + 1 < text.size(); ++i) {
        const Pair pair{Folded(text[i]), Folded(text[i + 1]), 0xFF};
        const int cost = Commonness(pair.first) + Commonness(pair.second);
        if (i == 0 || cost < best_cost) {
          best = pair;
          best_cost = cost;
        }
      }
    }
    bool known = false;
    for (const Pair& pair : pairs_) {
      known = known || (pair.first == best.first && pair.second == best.second && pair.mask == best.mask);
    }
    if (!known) pairs_.push_back(best);
  }
  usable_ = pairs_.size() <= kMaxPairs;
}

const char* PairScan::Next(const char* from, const char* end) const {
  if (!usable_) return from;
  const char* at = from;
#if defined(PRASK_AVX2)
  if (kHasAvx2) {
    if (const char* found = NextBy32(&at, end)) return found;
  }
#endif
#if defined(__SSE2__)
  const __m128i fold = _mm_set1_epi8(static_cast<char>(kFold));
  __m128i firsts[kMaxPairs];
  __m128i seconds[kMaxPairs];
  __m128i masks[kMaxPairs];
  const size_t count = pairs_.size();
  for (size_t k = 0; k < count; ++k) {
    firsts[k] = _mm_set1_epi8(static_cast<char>(pairs_[k].first));
    seconds[k] = _mm_set1_epi8(static_cast<char>(pairs_[k].second));
    masks[k] = _mm_set1_epi8(static_cast<char>(pairs_[k].mask));
  }
  // The second characters of sixteen places are the sixteen bytes after
  // the first: one byte more must be readable.
  for (; end - at > 16; at += 16) {
    const __m128i here = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), fold);
    const __m128i next = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), fold);
    __m128i hits = _mm_setzero_si128();
    for (size_t k = 0; k < count; ++k) {
      const __m128i second = _mm_cmpeq_epi8(_mm_and_si128(next, masks[k]), seconds[k]);
      hits = _mm_or_si128(hits, _mm_and_si128(_mm_cmpeq_epi8(here, firsts[k]), second));
    }
    const int bits = _mm_movemask_epi8(hits);
    if (bits != 0) return at + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  for (; at < end; ++at) {
    const uint8_t here = Folded(*at);
    const bool last = at + 1 == end;
    const uint8_t next = last ? 0 : Folded(at[1]);
    for (const Pair& pair : pairs_) {
      if (here == pair.first && (last || (next & pair.mask) == pair.second)) return at;
    }
  }
  return end;
}

}  // namespace prask
