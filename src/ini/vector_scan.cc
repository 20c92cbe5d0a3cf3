#include "src/ini/vector_scan.h"

namespace prask {

#if defined(PRASK_AVX2)
extern const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

}  // namespace prask
