#include "src/app/preview.h"

#include <memory>

#include "platform/platform.h"
#include "src/base/line_diff.h"
#include "src/progman/grp_format.h"
#include "src/progman/grp_to_gri.h"

namespace prask {
namespace {

constexpr const char kWouldChange[] = "would change: ";
constexpr const char kNoFile[] = "/dev/null";
constexpr const char kBinaryDiffer[] = "Binary files ";

constexpr int kSomeFileWouldChange = 5;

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

}  // namespace

std::string ChangeDiff(const FileChange& change) {
  const std::string old_name = change.before ? "a/" + change.name : kNoFile;
  const std::string new_name = change.after ? "b/" + change.name : kNoFile;
  if (IsGroupFile(change.before) || IsGroupFile(change.after)) {
    std::string before, after;
    if (GroupText(change.before, change.name, &before) && GroupText(change.after, change.name, &after)) {
      std::string diff = UnifiedDiff(before, after, old_name, new_name);
      // Two images of the same group, say one with icons and one without.
      if (!diff.empty()) return diff;
    }
    return kBinaryDiffer + old_name + " and " + new_name + " differ\n";
  }
  std::string diff = UnifiedDiff(change.before.value_or(""), change.after.value_or(""), old_name, new_name);
  // A file made empty, or made anew without content: headers alone.
  if (diff.empty()) diff = "--- " + old_name + "\n+++ " + new_name + "\n";
  return diff;
}

int RunPreviewed(const RunOptions& options, const std::function<int()>& run) {
  if (options.Check == 0 && options.Diff == 0) return run();
  FileSystem& real = *Sys().fs;
  std::unique_ptr<PreviewFileSystem> fs =
      options.Check != 0 ? MakeOverlayFileSystem(real) : MakeRecordingFileSystem(real);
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
    if (options.Check != 0) console.Out(kWouldChange + change.name + "\n");
    if (options.Diff != 0) console.Out(ChangeDiff(change));
  }
  console.FlushOut();
  if (options.Check != 0 && status == 0 && changed) return kSomeFileWouldChange;
  return status;
}

}  // namespace prask
