// Fuzzes a compile over an existing group file, the path that carries the
// old file's icon images into the new one (a GRP edit ends with the same
// compile).
//
// The input is a GRI text, a 0x00 byte, and the bytes of the group file
// that the compile replaces (any bytes; without the 0x00 there is no old
// file). An odd length compiles with /s, a length with bit 1 set with /b.
// Besides crashes, leaks and undefined behaviour, every run checks: only
// the exit statuses 1 and 2 end the program; a refused group leaves the old
// file as it was; a written file is one the decompiler reads whole, below
// 32768 bytes, with a checksum that holds and no icon path at offset 0;
// each item has an icon image exactly when the old file holds an image for
// an item of the same title, icon file and icon index, and then it is such
// an image byte for byte, inside the group data; the display data is the
// old file's when an image came over and 0 otherwise; and compiling the
// same text over the new file gives the same bytes again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_platform.h"
#include "fuzz/checked_compile.h"
#include "src/base/exit.h"
#include "src/progman/gri_to_grp.h"
#include "src/progman/grp_format.h"
#include "src/progman/grp_to_gri.h"

namespace {

using prask::fuzz::Fail;

constexpr char kGri[] = "A.GRI";
constexpr char kGrp[] = "A.GRP";

// The bytes of one part of an item's icon image; nothing when the part
// does not lie inside `data`.
std::optional<std::string> Part(const std::string& data, const prask::GrpItem& record, int part) {
  size_t offset = record.IconOffset[part];
  size_t size = record.IconSize[part];
  if (size == 0) return std::string();
  if (offset > data.size() || size > data.size() - offset) return std::nullopt;
  return data.substr(offset, size);
}

// The three parts, when all lie inside `data` and one has bytes.
std::optional<std::vector<std::string>> Image(const std::string& data, const prask::GrpItem& record) {
  std::vector<std::string> parts;
  bool any = false;
  for (int part = 0; part < prask::kGrpIconPartCount; ++part) {
    std::optional<std::string> bytes = Part(data, record, part);
    if (!bytes) return std::nullopt;
    any = any || !bytes->empty();
    parts.push_back(*bytes);
  }
  if (!any) return std::nullopt;
  return parts;
}

void CheckWritten(const std::string& old_image, const std::string& image) {
  const prask::GrpGroup group = prask::fuzz::CheckWrittenGroup(image);
  prask::GrpGroup old_group;
  bool old_ok = prask::ReadGrpGroup(old_image, &old_group) == prask::GrpReadResult::kOk;
  bool any_carried = false;
  for (const prask::GrpGroupItem& item : group.Items) {
    if (item.Record.IconPathOffset == 0) Fail("the compiler wrote an icon path offset of 0");
    std::optional<std::vector<std::string>> carried = Image(image, item.Record);
    bool match = false;  // the old file has an image for the item's three
    bool same = false;   // and one of them is the carried one
    for (const prask::GrpGroupItem& old : old_ok ? old_group.Items : std::vector<prask::GrpGroupItem>()) {
      if (old.Title != item.Title || old.IconFile != item.IconFile || old.Record.IconIndex != item.Record.IconIndex) {
        continue;
      }
      std::optional<std::vector<std::string>> lent = Image(old_image, old.Record);
      if (!lent) continue;
      match = true;
      same = same || (carried && *carried == *lent);
    }
    if (match != carried.has_value()) Fail("an icon image was carried without its item, or not carried with it");
    if (carried && !same) Fail("a carried icon image is not the old one byte for byte");
    for (int part = 0; carried && part < prask::kGrpIconPartCount; ++part) {
      if (item.Record.IconSize[part] != 0 &&
          item.Record.IconOffset[part] + item.Record.IconSize[part] > group.Header.GroupSize) {
        Fail("a carried icon image lies outside the group data");
      }
    }
    any_carried = any_carried || carried.has_value();
  }
  const std::string display = image.substr(prask::kGrpDisplayDataOffset, prask::kGrpDisplayDataSize);
  const std::string want = any_carried ? old_image.substr(prask::kGrpDisplayDataOffset, prask::kGrpDisplayDataSize)
                                       : std::string(prask::kGrpDisplayDataSize, '\0');
  if (display != want) Fail("the display data does not go with the icon images");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = prask::fuzz::SplitInput(data, size, 2);
  prask::fuzz::FuzzRun run;
  run.Write(kGri, parts[0]);
  if (parts.size() > 1) run.Write(kGrp, parts[1]);
  prask::RunOptions options;
  options.Verbose = 5;
  options.SwapHeader = size & 1;
  options.Backup = (size & 2) != 0;
  const std::optional<std::string> old_grp = run.Read(kGrp);
  const std::optional<std::string> new_grp = prask::fuzz::CheckedCompile(run, options, kGrp, kGri);
  if (!new_grp) return 0;
  CheckWritten(old_grp.value_or(std::string()), *new_grp);
  options.Backup = false;
  try {
    if (!prask::CompileGri(options, prask::Logger(run.sink(), options.Verbose), kGrp, kGri))
      Fail("the compiler refused a group it wrote before");
  } catch (const prask::ProgramEnd&) {
    Fail("the compiler ended the program on a group it wrote before");
  }
  if (run.Read(kGrp) != new_grp) Fail("compiling the same text over the new group file changed it");
  return 0;
}
