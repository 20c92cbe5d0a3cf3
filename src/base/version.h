// The version of prask, as the build names it once (CMake's project()).
#pragma once

namespace prask {

// "2.00": what the banner and the GRI texts show after their "V".
inline constexpr char kVersion[] = PRASK_VERSION;

}  // namespace prask
