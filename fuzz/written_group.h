// The check every fuzz target that compiles a GRI text makes of the group
// file the compiler reports as written.
#pragma once

#include <string>

#include "fuzz/fuzz_platform.h"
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

}  // namespace prask::fuzz
