#include "src/app/preview.h"

#include <memory>

#include "platform/platform.h"
#include "src/base/exit.h"
#include "src/base/line_diff.h"
#include "src/progman/grp_format.h"
#include "src/progman/grp_to_gri.h"

namespace prask {
namespace {

constexpr const char kWouldChange[] = "would change: ";
constexpr const char kNoFile[] = "/dev/null";
constexpr const char kBinaryDiffer[] = "Binary files ";

bool IsGroupFile(const std::optional<std::string>& data) { return data && HasGrpIdentifier(*data); }

// The GRI text of a group file's content for comparing (LF line ends, as
// the converters' texts on the console); false when it is not a readable
// group file. No content gives no text.
bool GroupText(const std::optional<std::string>& data, const std::string& name, std::string* text) {
  text->clear();
  if (!data) return true;
  GrpGroup group;
  if (ReadGrpGroup(*data, &group) != GrpReadResult::kOk) return false;
  for (const std::string& line : FormatGriUndated(group, name)) text->append(line).append("\n");
  return true;
}

// `prefix` ("a/" or "b/") and `name`, less the "/" that an absolute name
// begins with (as git writes it), so that `patch -p1` run in the root folder
// finds the file.
std::string DiffName(const char* prefix, const std::string& name) {
  const size_t start = name.find_first_not_of('/');
  return prefix + (start == std::string::npos ? std::string() : name.substr(start));
}

}  // namespace

void WriteChangeDiff(const FileChange& change, const std::function<void(std::string_view)>& out) {
  const std::string old_name = change.before ? DiffName("a/", change.name) : kNoFile;
  const std::string new_name = change.after ? DiffName("b/", change.name) : kNoFile;
  if (IsGroupFile(change.before) || IsGroupFile(change.after)) {
    std::string before, after;
    if (GroupText(change.before, change.name, &before) && GroupText(change.after, change.name, &after)) {
      // Two images of the same group, say one with icons and one without,
      // give no diff of their texts.
      if (WriteUnifiedDiff(before, after, old_name, new_name, out)) return;
    }
    out(kBinaryDiffer + old_name + " and " + new_name + " differ\n");
    return;
  }
  const std::string_view before = change.before ? std::string_view(*change.before) : std::string_view();
  const std::string_view after = change.after ? std::string_view(*change.after) : std::string_view();
  // A file made empty, or made anew without content: headers alone.
  if (!WriteUnifiedDiff(before, after, old_name, new_name, out)) out("--- " + old_name + "\n+++ " + new_name + "\n");
}

int RunPreviewed(const RunOptions& options, const std::function<int()>& run) {
  if (!options.Check && !options.Diff) return run();
  FileSystem& real = *Sys().fs;
  std::unique_ptr<PreviewFileSystem> fs = options.Check ? MakeOverlayFileSystem(real) : MakeRecordingFileSystem(real);
  int status;
  {
    Platform platform = Sys();
    platform.fs = fs.get();
    ScopedPlatform scoped(platform);
    status = run();
  }
  Console& console = *Sys().console;
  bool changed = false;
  for (const FileChange& change : fs->Changes()) {
    changed = true;
    if (options.Check) console.Out(kWouldChange + change.name + "\n");
    if (options.Diff) WriteChangeDiff(change, [&](std::string_view piece) { console.Out(piece); });
  }
  console.FlushOut();
  if (options.Check && status == 0 && changed) return kExitWouldChange;
  return status;
}

}  // namespace prask
