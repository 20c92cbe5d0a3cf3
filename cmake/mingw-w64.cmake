# Cross-compiling the Windows console program on Debian with mingw-w64
# (packages mingw-w64, wine64 to run the result):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The posix thread model of the compiler gives std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PRASK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PRASK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PRASK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PRASK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PRASK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and helpers built here run under Wine on the build machine.
find_program(PRASK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PRASK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PRASK_WINE})
endif()

# One .exe that needs no DLL beyond the system's: the C++ runtime, libgcc
# and winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
