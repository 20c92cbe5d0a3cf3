#include "src/app/icm_batch.h"

#include <memory>
#include <string_view>

#include "platform/platform.h"
#include "src/conditions/evaluate.h"
#include "src/conditions/expand.h"
#include "src/base/text.h"
#include "src/app/command_line.h"
#include "src/base/log.h"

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
constexpr const char kRemainingPart[] = "Remaining part: ";
constexpr const char kIcmElse[] = "ICM-ELSE  : ";
constexpr const char kIcmEndif[] = "ICM-ENDIF : ";
constexpr const char kDoItTrue[] = "DOIt-TRUE";
constexpr const char kDoItFalse[] = "DOIt-FALSE";
constexpr const char kLineSkipped[] = "ICM-Line  : DOIt FALSE ";

// RunIcmCommand
constexpr const char kInvalidOption[] = "Invalid Option ";
constexpr const char kInvalidVerbose[] = "Invalid Verbosemode ";
constexpr const char kHelpFound[] = "ICM-Help Option found";

// Lines are read into a 1024-byte buffer in the original layout: 1022 bytes
// of text at most, so a line of this length or more cannot be taken whole.
constexpr size_t kMaxLineLength = 1023;

constexpr const char* kOneLinePrefixes[] = {
    "IFMEMBER",   "IFNMEMBER",   "IFENV",       "IFNENV",
    "IFEXISTENV", "IFNEXISTENV", "IFEXISTFILE", "IFNEXISTFILE",
};

bool IsOneLinePrefix(std::string_view upper_word) {
  for (const char* prefix : kOneLinePrefixes) {
    if (upper_word == prefix) return true;
  }
  return false;
}

// Applies the option word `word` of an ICM line to *options.
void ReadLineOption(const std::string& word, RunOptions* options) {
  const char letter = word.size() > 1 ? word[1] : '\0';
  if (SetOptionFlag(UpperChar(letter), options)) return;
  switch (UpperChar(letter)) {
    case 'V':
      options->Verbose = 1;
      if (word.size() > 2) {
        if (word[2] >= '0' && word[2] <= '9') {
          options->Verbose = word[2] - '0';
        } else {
          LogMsg(options->Verbose, 1, kInvalidVerbose, word);
        }
      }
      break;
    default: {
      // A bare "-" or "/" has no letter; its text is then empty.
      std::string typed = word.size() > 1 ? std::string(1, letter) : std::string();
      LogMsg(options->Verbose, 1, kInvalidOption, typed);
      break;
    }
  }
}

}  // namespace

bool RunIcmFile(const RunOptions& options, const std::string& name, int open_icm_files) {
  const int v = options.Verbose;
  if (open_icm_files >= kMaxOpenIcmFiles) {
    LogMsg(v, 1, kNestedTooDeep, name);
    return false;
  }
  int DOIt = 1;
  LogMsg(v, 5, kIcmFile, name);
  std::unique_ptr<LineReader> reader;
  if (!Sys().fs->OpenLines(name, &reader).ok) {
    LogMsg(v, 1, kCantOpen, name);
    return false;
  }
  const int open_now = open_icm_files + 1;
  bool done = true;
  std::string raw;
  while (reader->ReadLine(&raw)) {
    if (raw.size() >= kMaxLineLength) {
      LogMsg(v, 1, kLineTooLong, name);
      done = false;
      continue;
    }
    std::string line = ltrim(raw);
    LogMsg(v, 9, kIcmLine, line);
    if (line.empty()) continue;
    line = ExpandEnv(options, line);
    if (!HandleIcmLine(options, DOIt, line, open_now)) done = false;
  }
  // A batch cut short by a read error did not run the lines it lost.
  if (!reader->status().ok) done = false;
  reader.reset();
  LogMsg(v, 5, kIcmClose, "");
  return done;
}

bool HandleIcmLine(const RunOptions& options, int& DOIt, const std::string& line, int open_icm_files) {
  const int v = options.Verbose;
  if (!line.empty() && (line[0] == '#' || line[0] == ';')) {
    LogMsg(v, 9, kRemark, line);
    return true;
  }
  size_t pos = 0;
  const std::string word = UpperCase(NextWord(line, &pos));
  const bool one_line = IsOneLinePrefix(word);
  if (word == "IF" || one_line) {
    const int kept = DOIt;
    bool done = true;
    size_t condition_pos = 0;
    DOIt = EvalCondition(options, line, &condition_pos) ? 1 : 0;
    if (DOIt == 1) {
      LogMsg(v, 9, kIcmIf, kReturnsTrue);
      if (one_line) {
        const std::string rest = condition_pos < line.size() ? line.substr(condition_pos) : std::string();
        LogMsg(v, 9, kRemainingPart, rest);
        done = RunIcmCommand(options, rest, open_icm_files);
        DOIt = kept;
      }
    } else {
      LogMsg(v, 9, kIcmIf, kReturnsFalse);
      if (one_line) DOIt = kept;
    }
    return done;
  }
  if (word == "ELSE") {
    DOIt = DOIt == 1 ? 0 : 1;
    LogMsg(v, 9, kIcmElse, DOIt == 1 ? kDoItTrue : kDoItFalse);
    return true;
  }
  if (word == "ENDIF") {
    DOIt = 1;
    LogMsg(v, 9, kIcmEndif, kDoItTrue);
    return true;
  }
  if (DOIt == 1) return RunIcmCommand(options, line, open_icm_files);
  LogMsg(v, 9, kLineSkipped, line);
  return true;
}

bool RunIcmCommand(const RunOptions& options, const std::string& line, int open_icm_files) {
  RunOptions line_options = options;
  line_options.Help = 0;
  line_options.IcmMode = 0;
  line_options.CompileMode = 0;
  line_options.DecompileMode = 0;
  line_options.SwapHeader = 0;
  FileNames names;

  size_t pos = 0;
  for (std::string word = NextWord(line, &pos); !word.empty(); word = NextWord(line, &pos)) {
    if (IsOptionWord(word)) {
      ReadLineOption(word, &line_options);
    } else {
      names.Add(word);
    }
  }
  // /c with two names compiles; with one it starts a nested batch.
  if (line_options.IcmMode == 1 && names.FCount == 2) {
    line_options.IcmMode = 0;
    line_options.CompileMode = 1;
  }
  if (line_options.Help == 1) {
    LogMsg(line_options.Verbose, 3, kHelpFound, "");
    return true;
  }
  return RunMode(line_options, names, open_icm_files);
}

}  // namespace prask
