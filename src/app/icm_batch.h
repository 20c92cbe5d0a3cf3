// ICM batch files: one run of prask per line.
#pragma once

#include <string>

#include "src/base/log.h"
#include "src/base/options.h"
#include "src/conditions/blocks.h"

namespace prask {

// The most ICM files open at once, the one named on the command line
// included. A /c line that would open one more is refused with a message and
// the batch goes on, so a batch that starts itself runs this many times.
constexpr int kMaxOpenIcmFiles = 16;

// Runs every line of the ICM file `name`, each with its own copy of
// `options` (read only); `open_icm_files` are open around it already (0 for
// the one named on the command line). Lines of 1023 bytes or more are skipped with a
// message; a file that cannot be opened is reported and nothing of it runs.
// The block state starts at "run" for every file, a nested one included, and
// ends with it. Returns true when every line did what it was asked: false
// when the file cannot be opened or read to its end, a line was skipped
// (too long, nested too deep) or a command line failed; the lines after a
// failed one still run.
bool RunIcmFile(const RunOptions& options, const Logger& log, const std::string& name, int open_icm_files);

// Classifies one expanded, non-empty ICM line (remark, IF, one-line condition,
// ELSE, ENDIF or command line) and acts on it. `blocks` is the block state of
// the file being read (its DOIt flag: command lines run while it is active).
// `open_icm_files` counts the file of the line and those around it.
// Returns false when a command line it ran failed.
bool HandleIcmLine(const RunOptions& options, const Logger& log, BlockReader& blocks, const std::string& line,
                   int open_icm_files);

// Runs one ICM command line: options and file names as on the command line,
// the options starting from `options` with the help, batch, compile,
// decompile and swap flags cleared; then the mode those select. A line
// cannot suppress the banner or open a log file (! and L are invalid there).
// `open_icm_files` as for HandleIcmLine. Returns what the mode returned
// (true for a help option).
bool RunIcmCommand(const RunOptions& options, const Logger& log, const std::string& line, int open_icm_files);

}  // namespace prask
