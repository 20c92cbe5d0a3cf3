// Fuzzes the GRI compiler: the input, arbitrary text, is the GRI file.
//
// Each input is compiled twice: with the sections named by the item titles
// at the full trace, then with /s and /b at the progress level over the
// group file of the first run, so that the backup is made too. Besides
// crashes, leaks and undefined behaviour, every run checks what the
// compiler promises: only the exit statuses 1 and 2 end the program; a
// group file it reports as written is one the decompiler reads whole, below
// 32768 bytes, with a checksum that holds; and a group it refuses leaves
// the old file and its backup as they were.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_platform.h"
#include "fuzz/checked_compile.h"
#include "src/progman/gri_to_grp.h"
#include "src/progman/grp_to_gri.h"
#include "src/progman/grp_format.h"
#include "src/base/exit.h"

namespace {

using prask::fuzz::CheckWrittenGroup;
using prask::fuzz::Fail;

constexpr char kGri[] = "A.GRI";
constexpr char kGrp[] = "A.GRP";
constexpr char kGrpBackup[] = "A.GRb";

// Compiles, and checks the files against what the compiler said.
void Compile(const prask::fuzz::FuzzRun& run, const prask::RunOptions& options) {
  const std::optional<std::string> new_grp = prask::fuzz::CheckedCompile(run, options, kGrp, kGri, kGrpBackup);
  if (new_grp) CheckWrittenGroup(*new_grp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prask::fuzz::FuzzRun run;
  run.Write(kGri, std::string(reinterpret_cast<const char*>(data), size));
  prask::RunOptions options;
  options.Verbose = 9;
  Compile(run, options);
  options.Verbose = 5;
  options.SwapHeader = true;
  options.Backup = true;
  Compile(run, options);
  return 0;
}
