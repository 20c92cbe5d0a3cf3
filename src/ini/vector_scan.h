// The vector instructions the byte scans of the pass use: SSE2 wherever
// the compiler has it, and on x86-64 AVX2 where the processor has it.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// Thirty-two places at a time where the processor has AVX2.
#define PRASK_AVX2 1
#include <immintrin.h>
#endif

namespace prask {

#if defined(PRASK_AVX2)
// Whether this processor has AVX2: asked once, before main(), so that a
// scan asks no guard of a first use.
extern const bool kHasAvx2;
#endif

}  // namespace prask
