// Fuzzes the pair of converters: GRI -> GRP -> GRI -> GRP -> GRI.
//
// The input is a GRI text. Once it has been compiled, the text the
// decompiler writes holds everything of the group, so from there on the
// conversions must be stable: the second group file equals the first byte
// for byte, and the two decompiled texts are equal but for the line with
// the date. Both ways of naming the sections (without and with /s) are
// run. An input the compiler does not take (too large, or ending the
// program) is not looked at further, and neither is a group that the GRI
// text is known not to carry (BeyondGri), so that the fuzzer looks past it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_platform.h"
#include "src/progman/gri_to_grp.h"
#include "src/progman/grp_to_gri.h"
#include "src/progman/grp_format.h"
#include "src/base/text.h"
#include "src/base/exit.h"
#include "src/base/log.h"

namespace {

using prask::fuzz::Fail;

constexpr char kGri[] = "A.GRI";
constexpr char kGrp[] = "A.GRP";
constexpr std::string_view kDateLine = "; Decompiled at ";
// The compiler reads a GRI line in pieces of this many bytes.
constexpr size_t kGriLineMax = 254;

// The text without its date line.
std::string WithoutDate(const std::string& text) {
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string_view line(text.data() + start, end - start);
    if (line.substr(0, kDateLine.size()) != kDateLine) kept.append(line);
    start = end;
  }
  return kept;
}

// The length of the string at `offset` of `data`, up to its zero byte or
// the end, however long.
size_t RawLength(const std::string& data, size_t offset) {
  if (offset >= data.size()) return 0;
  size_t zero = data.find('\0', offset);
  return (zero == std::string::npos ? data.size() : zero) - offset;
}

// True for a group the GRI text cannot carry through a round trip:
// - a command line longer than the 254 bytes a string is read with (an
//   EXEDir and a Command together can be) is cut by the decompiler;
// - a line of the decompiled text longer than the 254 bytes a GRI line is
//   read with (a section named by a long command, a key with a long value)
//   is split by the compiler.
bool BeyondGri(const std::string& grp, const std::string& gri) {
  prask::GrpGroup group;
  if (prask::ReadGrpGroup(grp, &group) != prask::GrpReadResult::kOk) return false;
  for (const prask::GrpGroupItem& item : group.Items) {
    if (RawLength(grp, item.Record.CommandOffset) > prask::kGrpStringMax) return true;
  }
  size_t start = 0;
  while (start < gri.size()) {
    size_t end = gri.find("\r\n", start);
    if (end == std::string::npos) end = gri.size();
    if (end - start > kGriLineMax) return true;
    start = end + 2;
  }
  return false;
}

// Compiles A.GRI into A.GRP; the new group file, or nothing when the
// compiler did not write one.
std::optional<std::string> Compile(const prask::fuzz::FuzzRun& run, const prask::RunOptions& options) {
  try {
    if (!prask::CompileGri(options, prask::Logger(run.sink(), options.Verbose), kGrp, kGri)) return std::nullopt;
  } catch (const prask::ProgramEnd&) {
    return std::nullopt;
  }
  return run.Read(kGrp);
}

std::string Decompile(const prask::fuzz::FuzzRun& run, prask::RunOptions options) {
  // The text the group came from is replaced, whatever the input made of it
  // (a text the compiler takes need not be one the decompiler would replace).
  options.Overwrite = true;
  if (!prask::DecompileGrp(options, prask::Logger(run.sink(), options.Verbose), kGrp, kGri))
    Fail("the decompiler refused a group file the compiler wrote");
  std::optional<std::string> text = run.Read(kGri);
  if (!text) Fail("the decompiler wrote no GRI file");
  return *text;
}

void RoundTrip(const std::string& gri, int swap_header) {
  prask::fuzz::FuzzRun run;
  prask::RunOptions options;
  options.SwapHeader = swap_header;
  run.Write(kGri, gri);
  std::optional<std::string> first_grp = Compile(run, options);
  if (!first_grp) return;
  std::string first_gri = Decompile(run, options);
  if (BeyondGri(*first_grp, first_gri)) return;
  std::optional<std::string> second_grp = Compile(run, options);
  if (!second_grp) Fail("the compiler refused a GRI text the decompiler wrote");
  if (*second_grp != *first_grp) Fail("the group file changed on its way through the GRI text");
  std::string second_gri = Decompile(run, options);
  if (WithoutDate(second_gri) != WithoutDate(first_gri)) Fail("the GRI text changed on its way through the group file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string gri(reinterpret_cast<const char*>(data), size);
  RoundTrip(gri, 0);
  RoundTrip(gri, 1);
  return 0;
}
