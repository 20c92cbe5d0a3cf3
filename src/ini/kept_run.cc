#include "src/ini/kept_run.h"

#include <algorithm>

#include "src/ini/vector_scan.h"

namespace prask {
namespace {

constexpr char kEndOfData = 0x1A;

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Whether the byte pair (at - 1, at) stops a run: in *back when the line
// of at - 1 must be looked at, in *front when that of `at` must.
void Stops(const char* at, RunRules rules, bool* back, bool* front) {
  const char before = at[-1];
  const char here = *at;
  // A commented header.
  *back = before == ';' && here == '[';
  *front = (IsLineEnd(before) && here == '[') || here == kEndOfData;
  if (rules.keep_layout) return;
  // Blanks before the line end, and a CR alone.
  *back = *back || (IsBlankOrTab(before) && IsLineEnd(here)) || (!rules.lf && before == '\r' && here != '\n');
  // An empty line, and a line end other than the pass's.
  *front = *front || (before == '\n' && IsLineEnd(here)) || (before == '\r' && here == '\r') ||
           (rules.lf ? here == '\r' : here == '\n' && before != '\r');
}

// The start of the line that holds `at` (its line end too), which is not
// before `from`.
const char* LineStart(const char* from, const char* at) {
  // The LF of a CR LF belongs to the line of the CR.
  if (at > from && *at == '\n' && at[-1] == '\r') --at;
  while (at > from && !IsLineEnd(at[-1])) --at;
  return at;
}

#if defined(__SSE2__)
enum class Form { kCrLf, kLf, kKeptLayout };

// FirstStop sixteen places at a time, for one form, from *at on while
// sixteen are left before `limit`; *at is left where it stopped looking.
// Every stop is of the line of `at` but for a CR alone, which ends the line
// before it: a blank before a line end shows at the CR (in CR LF text) or
// as an LF alone, a ";[" at its "[".
template <Form kForm>
const char* FirstStopBy16(const char* from, const char* limit, const char** at_io) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i open = _mm_set1_epi8('[');
  const __m128i semicolon = _mm_set1_epi8(';');
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i mark = _mm_set1_epi8(kEndOfData);
  const char* at = *at_io;
  for (; limit - at >= 16; at += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
    const __m128i before_lf = _mm_cmpeq_epi8(before, lf);
    const __m128i before_cr = _mm_cmpeq_epi8(before, cr);
    const __m128i line_start = _mm_or_si128(before_lf, before_cr);
    const __m128i here_open = _mm_cmpeq_epi8(here, open);
    __m128i front = _mm_and_si128(here_open, _mm_or_si128(line_start, _mm_cmpeq_epi8(before, semicolon)));
    front = _mm_or_si128(front, _mm_cmpeq_epi8(here, mark));
    unsigned back_bits = 0;
    if (kForm != Form::kKeptLayout) {
      const __m128i here_lf = _mm_cmpeq_epi8(here, lf);
      const __m128i here_cr = _mm_cmpeq_epi8(here, cr);
      const __m128i before_blank = _mm_or_si128(_mm_cmpeq_epi8(before, blank), _mm_cmpeq_epi8(before, tab));
      if (kForm == Form::kCrLf) {
        // An LF alone; a CR after an LF, a CR or a blank.
        front = _mm_or_si128(front, _mm_andnot_si128(before_cr, here_lf));
        front = _mm_or_si128(front, _mm_and_si128(here_cr, _mm_or_si128(line_start, before_blank)));
        back_bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(here_lf, before_cr)));
        // A stop at from - 1 is of the line before the run.
        if (at == from) back_bits &= ~1u;
      } else {
        // Any CR; an LF after an LF or a blank.
        front = _mm_or_si128(front, here_cr);
        front = _mm_or_si128(front, _mm_and_si128(here_lf, _mm_or_si128(before_lf, before_blank)));
      }
    }
    const unsigned front_bits = static_cast<unsigned>(_mm_movemask_epi8(front));
    if ((back_bits | front_bits) != 0) {
      *at_io = at;
      const char* first = limit;
      if (back_bits != 0) first = at - 1 + __builtin_ctz(back_bits);
      if (front_bits != 0) first = std::min(first, at + __builtin_ctz(front_bits));
      return first;
    }
  }
  *at_io = at;
  return nullptr;
}
#endif

#if defined(PRASK_AVX2)
// FirstStopBy16, thirty-two places at a time.
template <Form kForm>
__attribute__((target("avx2"))) const char* FirstStopBy32(const char* from, const char* limit, const char** at_io) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i open = _mm256_set1_epi8('[');
  const __m256i semicolon = _mm256_set1_epi8(';');
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i tab = _mm256_set1_epi8('\t');
  const __m256i mark = _mm256_set1_epi8(kEndOfData);
  const char* at = *at_io;
  for (; limit - at >= 32; at += 32) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
    const __m256i before_lf = _mm256_cmpeq_epi8(before, lf);
    const __m256i before_cr = _mm256_cmpeq_epi8(before, cr);
    const __m256i line_start = _mm256_or_si256(before_lf, before_cr);
    const __m256i here_open = _mm256_cmpeq_epi8(here, open);
    __m256i front = _mm256_and_si256(here_open, _mm256_or_si256(line_start, _mm256_cmpeq_epi8(before, semicolon)));
    front = _mm256_or_si256(front, _mm256_cmpeq_epi8(here, mark));
    unsigned back_bits = 0;
    if (kForm != Form::kKeptLayout) {
      const __m256i here_lf = _mm256_cmpeq_epi8(here, lf);
      const __m256i here_cr = _mm256_cmpeq_epi8(here, cr);
      const __m256i before_blank = _mm256_or_si256(_mm256_cmpeq_epi8(before, blank), _mm256_cmpeq_epi8(before, tab));
      if (kForm == Form::kCrLf) {
        front = _mm256_or_si256(front, _mm256_andnot_si256(before_cr, here_lf));
        front = _mm256_or_si256(front, _mm256_and_si256(here_cr, _mm256_or_si256(line_start, before_blank)));
        back_bits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_andnot_si256(here_lf, before_cr)));
        if (at == from) back_bits &= ~1u;
      } else {
        front = _mm256_or_si256(front, here_cr);
        front = _mm256_or_si256(front, _mm256_and_si256(here_lf, _mm256_or_si256(before_lf, before_blank)));
      }
    }
    const unsigned front_bits = static_cast<unsigned>(_mm256_movemask_epi8(front));
    if ((back_bits | front_bits) != 0) {
      *at_io = at;
      const char* first = limit;
      if (back_bits != 0) first = at - 1 + __builtin_ctz(back_bits);
      if (front_bits != 0) first = std::min(first, at + __builtin_ctz(front_bits));
      return first;
    }
  }
  *at_io = at;
  return nullptr;
}
#endif

// The first byte at or after `from`, and before `limit`, whose line a
// byte pair of Stops says must be looked at; `limit` when none.
const char* FirstStop(const char* from, const char* limit, RunRules rules) {
  const char* at = from;
#if defined(PRASK_AVX2)
  if (kHasAvx2) {
    const char* found = rules.keep_layout ? FirstStopBy32<Form::kKeptLayout>(from, limit, &at)
                        : rules.lf        ? FirstStopBy32<Form::kLf>(from, limit, &at)
                                          : FirstStopBy32<Form::kCrLf>(from, limit, &at);
    if (found != nullptr) return found;
  }
#endif
#if defined(__SSE2__)
  const char* found = rules.keep_layout ? FirstStopBy16<Form::kKeptLayout>(from, limit, &at)
                      : rules.lf        ? FirstStopBy16<Form::kLf>(from, limit, &at)
                                        : FirstStopBy16<Form::kCrLf>(from, limit, &at);
  if (found != nullptr) return found;
#endif
  for (; at < limit; ++at) {
    bool back = false;
    bool front = false;
    Stops(at, rules, &back, &front);
    // A stop at from - 1 is of the line before the run.
    if (back && at > from) return at - 1;
    if (front) return at;
  }
  return limit;
}

}  // namespace

// Every byte pair of the run is looked at, the last byte with the one after
// it (a CR alone or before an LF, a blank before a line end), so that the
// pairs looked at end one byte after the run; a CR in the last byte held
// may be the first half of a CR LF, and no run ends after it.
const char* EndOfKeptRun(const char* from, const char* end, const char* stop, RunRules rules) {
  const char* const limit = stop < end ? stop + 1 : end;
  if (limit <= from) return from;
  const char* const first = FirstStop(from, limit, rules);
  if (first < limit) return LineStart(from, std::min(first, stop));
  if (stop < end) return LineStart(from, stop);
  return end[-1] == '\n' ? end : LineStart(from, end - 1);
}

bool LastLineIsBlank(const char* from, const char* run_end) {
  const char* text_end = run_end - 1;  // its line end
  if (*text_end == '\n' && text_end > from && text_end[-1] == '\r') --text_end;
  for (const char* at = text_end; at > from && !IsLineEnd(at[-1]); --at) {
    if (!IsBlankOrTab(at[-1])) return false;
  }
  return true;
}

}  // namespace prask
