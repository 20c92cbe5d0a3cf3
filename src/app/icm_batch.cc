#include "src/app/icm_batch.h"

#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "src/conditions/blocks.h"
#include "src/conditions/expand.h"
#include "src/base/text.h"
#include "src/app/command_line.h"
#include "src/base/log.h"
#include "src/base/rewrite_messages.h"
#include "src/ini/cmd_reader.h"

namespace prask {
namespace {

// RunIcmFile
constexpr const char kIcmFile[] = "ICM-File  : ";
constexpr const char kCantOpen[] = "Can't open ICM-File: ";
constexpr const char kNestedTooDeep[] = "ICM-Files nested too deep: ";
constexpr const char kLineTooLong[] = "ICM-Line too long, skipped in: ";
constexpr const char kIcmLine[] = "ICM       : ";
constexpr const char kIcmClose[] = "ICM-Close";

// HandleIcmLine
constexpr const char kRemark[] = "Remark     :";
constexpr const char kIcmIf[] = "ICM-IF    : ";
constexpr const char kReturnsTrue[] = "returns TRUE";
constexpr const char kReturnsFalse[] = "returns FALSE";
constexpr const char kIcmElse[] = "ICM-ELSE  : ";
constexpr const char kIcmEndif[] = "ICM-ENDIF : ";
constexpr const char kDoItTrue[] = "DOIt-TRUE";
constexpr const char kDoItFalse[] = "DOIt-FALSE";
constexpr const char kLineSkipped[] = "ICM-Line  : DOIt FALSE ";

// RunIcmCommand
constexpr const char kInvalidOption[] = "Invalid Option ";
constexpr const char kInvalidVerbose[] = "Invalid Verbosemode ";
constexpr const char kHelpFound[] = "ICM-Help Option found";

// The batch's words for the block lines.
const BlockTraces kBlockTraces = {
    /*condition=*/{},
    /*holds=*/{kIcmIf, kReturnsTrue},
    /*fails=*/{kIcmIf, kReturnsFalse},
    /*else_active=*/{kIcmElse, kDoItTrue},
    /*else_skipping=*/{kIcmElse, kDoItFalse},
    /*endif=*/{kIcmEndif, kDoItTrue},
    /*command=*/{},
    /*skipped=*/{kLineSkipped, nullptr},
};

// Applies the option word `word` of an ICM line to *options; a line knows
// no options of its own, so every other letter is refused.
void ReadLineOption(const std::string& word, LogSink& sink, RunOptions* options) {
  switch (ReadOptionWord(word, options)) {
    case OptionRead::kRead:
      return;
    case OptionRead::kBadVerbosity:
      Logger(sink, options->Verbose).Warn(1, kInvalidVerbose, word);
      return;
    case OptionRead::kOther: {
      // A bare "-" or "/" has no letter; its text is then empty.
      std::string typed = word.size() > 1 ? std::string(1, word[1]) : std::string();
      Logger(sink, options->Verbose).Warn(1, kInvalidOption, typed);
      return;
    }
  }
}

}  // namespace

bool RunIcmFile(const RunOptions& options, const Logger& log, const std::string& name, int open_icm_files) {
  if (open_icm_files >= kMaxOpenIcmFiles) {
    log.Msg(1, kNestedTooDeep, name);
    return false;
  }
  BlockReader blocks(kBlockTraces);
  log.Msg(5, kIcmFile, name);
  std::unique_ptr<LineReader> reader;
  const Status opened = Sys().fs->OpenLines(name, &reader);
  if (!opened.ok) {
    SayRefusal(log, opened.failure, name, opened.error);
    log.Msg(1, kCantOpen, name);
    return false;
  }
  // A line too long for the buffer is skipped to its end, never held.
  reader->LimitLineLength(kMaxCmdLine);
  const int open_now = open_icm_files + 1;
  bool done = true;
  std::string raw;
  while (reader->ReadLine(&raw)) {
    if (reader->LineTooLong()) {
      log.Msg(1, kLineTooLong, name);
      done = false;
      continue;
    }
    std::string line = ltrim(raw);
    log.Msg(9, kIcmLine, line);
    if (line.empty()) continue;
    line = ExpandEnv(log, line);
    if (!HandleIcmLine(options, log, blocks, line, open_now)) done = false;
  }
  // A batch cut short by a read error did not run the lines it lost.
  if (!reader->status().ok) done = false;
  reader.reset();
  log.Msg(5, kIcmClose, "");
  return done;
}

bool HandleIcmLine(const RunOptions& options, const Logger& log, BlockReader& blocks, const std::string& line,
                   int open_icm_files) {
  if (!line.empty() && (line[0] == '#' || line[0] == ';')) {
    log.Msg(9, kRemark, line);
    return true;
  }
  bool done = true;
  blocks.Line(log, line,
              [&](const std::string& command) { done = RunIcmCommand(options, log, command, open_icm_files); });
  return done;
}

bool RunIcmCommand(const RunOptions& options, const Logger& log, const std::string& line, int open_icm_files) {
  RunOptions line_options = options;
  line_options.Help = false;
  line_options.IcmMode = false;
  line_options.CompileMode = false;
  line_options.DecompileMode = false;
  line_options.SwapHeader = false;
  // The lines of --cmd belong to the command line, not to the batch's lines.
  line_options.CmdLines.clear();
  FileNames names;

  size_t pos = 0;
  for (std::string word = NextWord(line, &pos); !word.empty(); word = NextWord(line, &pos)) {
    // The one long option a line takes: how the files it edits are written.
    if (ReadKeepLayoutOption(word, &line_options)) continue;
    if (IsOptionWord(word)) {
      ReadLineOption(word, log.sink(), &line_options);
    } else {
      names.Add(word);
    }
  }
  SettleIcmOrCompile(names.count, &line_options);
  const Logger line_log = log.At(line_options.Verbose);
  if (line_options.Help) {
    line_log.Msg(3, kHelpFound, "");
    return true;
  }
  // A line that fails says why, whatever its verbosity.
  FailureScope scope(log.sink());
  const bool done = RunMode(line_options, line_log, names, open_icm_files);
  if (!done) scope.Failed();
  return done;
}

}  // namespace prask
