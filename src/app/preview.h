// --check and --diff: a run shown rather than (or as well as) done.
#pragma once

#include <functional>
#include <string>

#include "platform/overlay_fs.h"
#include "src/base/log.h"
#include "src/base/options.h"

namespace prask {

// Runs `run`, which returns the run's exit status, with the file system of
// the options in place: with Check every write stays in memory, so nothing
// on disk changes; with Diff alone the run writes as usual while the old
// contents are kept. Then, for each file whose content changed (or would),
// in the order first written: "would change: " + name (Check) and its
// unified diff (Diff) on standard output, also after a failed run. Returns
// the run's status; with Check 5 instead of 0 when some file would change.
// Without either option just runs `run`.
int RunPreviewed(const RunOptions& options, const std::function<int()>& run);

// Writes the unified diff of one changed file to `out`, headers
// "--- a/NAME" (or "--- /dev/null" for a new file) and "+++ b/NAME"; a NAME
// that begins with "/" is written without it ("--- a/etc/app.ini"). A group
// file is shown as the difference of its two GRI texts without their date
// lines.
void WriteChangeDiff(const FileChange& change, const std::function<void(std::string_view)>& out);

}  // namespace prask
