// Fuzzes the GRP decompiler: the input, arbitrary bytes, is the group file.
// An input of even length is decompiled with the sections named by the item
// titles, one of odd length with /s; every second length at the full trace,
// so that every log line is formed too. What is looked for is a crash, a
// leak, undefined behaviour or a read outside the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_platform.h"
#include "src/progman/grp_to_gri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prask::fuzz::FuzzRun run;
  run.Write("A.GRP", std::string(reinterpret_cast<const char*>(data), size));
  prask::RunOptions options;
  options.SwapHeader = size & 1;
  options.Verbose = (size & 2) != 0 ? 9 : 5;
  prask::DecompileGrp(options, prask::Logger(run.sink(), options.Verbose), "A.GRP", "A.GRI");
  return 0;
}
