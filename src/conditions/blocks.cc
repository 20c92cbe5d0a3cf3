#include "src/conditions/blocks.h"

#include "src/base/log.h"
#include "src/base/text.h"
#include "src/conditions/evaluate.h"

namespace prask {
namespace {

constexpr char kRemainingPart[] = "Remaining part: ";

// Each entry needs a branch in EvalCondition that reads its operands, or its lines come out as
// unknown and never hold.
constexpr const char* kOneLinePrefixes[] = {
    "IFMEMBER", "IFNMEMBER", "IFENV", "IFNENV", "IFEXISTENV", "IFNEXISTENV", "IFEXISTFILE", "IFNEXISTFILE",
};

bool IsOneLinePrefix(std::string_view upper_word) {
  for (const char* prefix : kOneLinePrefixes) {
    if (upper_word == prefix) return true;
  }
  return false;
}

}  // namespace

void BlockReader::Trace(const Logger& log, const BlockTrace& trace, const std::string& line) const {
  if (trace.label == nullptr) return;
  log.Msg(9, trace.label, trace.text != nullptr ? std::string_view(trace.text) : line);
}

void BlockReader::Line(const Logger& log, const std::string& line, const std::function<void(const std::string&)>& run) {
  size_t pos = 0;
  const std::string word = UpperCase(NextWord(line, &pos));
  const bool one_line = IsOneLinePrefix(word);
  if (one_line || word == "IF") {
    Trace(log, traces_.condition, line);
    // Evaluated whatever the flag: an IF replaces the state, and a one-line
    // condition acts inside a skipped block as well.
    size_t condition_end = 0;
    const bool holds = EvalCondition(log, line, &condition_end);
    Trace(log, holds ? traces_.holds : traces_.fails, line);
    if (!one_line) {
      active_ = holds;
    } else if (holds) {
      // Not looked at again as a line: it is no comment, block word or
      // further condition.
      const std::string rest = condition_end < line.size() ? line.substr(condition_end) : std::string();
      log.Msg(9, kRemainingPart, rest);
      Trace(log, traces_.command, rest);
      run(rest);
    }
    return;
  }
  if (word == "ELSE") {
    active_ = !active_;
    Trace(log, active_ ? traces_.else_active : traces_.else_skipping, line);
    return;
  }
  if (word == "ENDIF") {
    active_ = true;
    Trace(log, traces_.endif, line);
    return;
  }
  if (active_) {
    Trace(log, traces_.command, line);
    run(line);
  } else {
    Trace(log, traces_.skipped, line);
  }
}

}  // namespace prask
