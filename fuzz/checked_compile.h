// The checks of every fuzz target that compiles a GRI text: what the
// compiler reports against the files it leaves.
#pragma once

#include <optional>
#include <string>

#include "fuzz/fuzz_platform.h"
#include "src/base/exit.h"
#include "src/progman/gri_to_grp.h"
#include "src/progman/grp_format.h"
#include "src/progman/grp_to_gri.h"

namespace prask::fuzz {

// Fails unless `image` is below 32768 bytes and the decompiler reads it
// whole, with a checksum that holds; returns the group read.
inline GrpGroup CheckWrittenGroup(const std::string& image) {
  if (image.size() >= kGrpFileLimit) Fail("the compiler wrote a group file of 32768 bytes or more");
  GrpGroup group;
  if (ReadGrpGroup(image, &group) != GrpReadResult::kOk) {
    Fail("the compiler wrote a group file the decompiler refuses");
  }
  if (!group.UnreadableSlots.empty()) Fail("the compiler wrote an item that lies outside the file");
  if (GrpChecksum(image) != group.Header.Checksum) Fail("the compiler wrote a wrong checksum");
  return group;
}

// Compiles the GRI file `gri` into the group file `grp` of the scratch
// folder. Fails when the compile ends the program with a status other than
// 1 or 2, when it refuses the group but changes the group file (or, given,
// the file `backup`), or when it reports the group file written but there
// is none. Returns the group file written; nothing when the compile
// refused or ended the program.
inline std::optional<std::string> CheckedCompile(const FuzzRun& run, const RunOptions& options, const char* grp,
                                                 const char* gri, const char* backup = nullptr) {
  const std::optional<std::string> old_grp = run.Read(grp);
  const std::optional<std::string> old_backup = backup != nullptr ? run.Read(backup) : std::nullopt;
  bool written = false;
  try {
    written = CompileGri(options, Logger(run.sink(), options.Verbose), grp, gri);
  } catch (const ProgramEnd& end) {
    if (end.status != 1 && end.status != 2) Fail("the compiler ended the program with a status other than 1 or 2");
    return std::nullopt;
  }
  std::optional<std::string> new_grp = run.Read(grp);
  if (!written) {
    if (new_grp != old_grp) Fail("a group the compiler refused changed the group file");
    if (backup != nullptr && run.Read(backup) != old_backup) Fail("a group the compiler refused changed the backup");
    return std::nullopt;
  }
  if (!new_grp) Fail("the compiler reported a group file it did not write");
  return new_grp;
}

}  // namespace prask::fuzz
