// Fuzzes ICM batches, with their conditions, %NAME% expansion and every mode
// a line can start.
//
// Input: one byte of options, then up to six files separated by 0x00 bytes,
// in this order: RUN.ICM (the batch that is run), B.ICM, A.CMD, A.INI,
// A.GRI and A.GRP (the last one keeps the rest of the input, 0x00 bytes
// included). The environment names them: %INI%, %CMD%, %GRP%, %GRI% and
// %ICM% (B.ICM); see FuzzRun for the rest of it.
//   bit 0     /b
//   bit 1     /n
//   bit 2     /g
//   bit 3     TEMP names an existing folder (else TEMP and TMP are unset)
//   bit 4     the system names no login user: a membership test ends the run
//   bits 5-7  the verbosity: 1, 3, 5, 9, 9, 9, 9 or 0
//
// The lines may name any file; the confined file system keeps them all in
// the scratch folder and its budget ends a batch that keeps starting itself.
// The program may end only with the statuses its modes end it with: 1
// (memory, membership service), 2 (group file not created), 4 (internal
// error of the INI edit).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_platform.h"
#include "src/app/icm_batch.h"
#include "src/base/exit.h"

namespace {

constexpr const char* kFiles[] = {"RUN.ICM", "B.ICM", "A.CMD", "A.INI", "A.GRI", "A.GRP"};
constexpr size_t kFileCount = sizeof kFiles / sizeof kFiles[0];
constexpr int kVerbosity[8] = {1, 3, 5, 9, 9, 9, 9, 0};

// Enough file-system calls for a few dozen modes: a batch that starts
// itself, or two batches that start each other, would otherwise run up to
// 16 levels deep with every line at every level, which takes seconds.
constexpr long kBatchBudget = 250;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  prask::RunOptions options;
  options.Backup = flags & 1;
  options.CreateIni = (flags >> 1) & 1;
  options.GrpCmdMode = (flags >> 2) & 1;
  options.Verbose = kVerbosity[flags >> 5];

  prask::fuzz::FuzzRun run((flags & 8) != 0, (flags & 16) != 0, kBatchBudget);
  std::vector<std::string> parts = prask::fuzz::SplitInput(data + 1, size - 1, kFileCount);
  for (size_t i = 0; i < parts.size(); ++i) run.Write(kFiles[i], parts[i]);

  try {
    prask::RunIcmFile(options, prask::Logger(run.sink(), options.Verbose), kFiles[0], 0);
  } catch (const prask::ProgramEnd& end) {
    if (end.status != 1 && end.status != 2 && end.status != 4) {
      prask::fuzz::Fail("a batch ended the program with a status no mode ends it with");
    }
  }
  return 0;
}
