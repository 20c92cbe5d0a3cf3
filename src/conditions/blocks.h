// The IF/ELSE/ENDIF blocks and one-line conditions that CMD and ICM files
// share. Blocks do not nest: one active flag says whether command lines are
// carried out. An IF line sets it to the value of its condition, whatever it
// was; ELSE turns it over; ENDIF sets it. A one-line condition (IFMEMBER,
// IFENV, ...) carries out the command after its operands when it holds, also
// inside a skipped block, and leaves the flag as it was. ELSE and ENDIF
// without an IF are accepted, and an open block is not reported.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "src/base/log.h"

namespace prask {

// One level-9 trace: `label` and `text`; a null text stands for the line (or
// the command) at hand, a null label for no trace at all.
struct BlockTrace {
  const char* label = nullptr;
  const char* text = nullptr;
};

// The traces a reader sends on the way, in its own words.
struct BlockTraces {
  BlockTrace condition;      // before the condition of an IF or one-line line is evaluated
  BlockTrace holds;          // after it, when it holds
  BlockTrace fails;          // after it, when it does not
  BlockTrace else_active;    // an ELSE that sets the flag to 1
  BlockTrace else_skipping;  // an ELSE that sets it to 0
  BlockTrace endif;
  BlockTrace command;  // before a command is carried out
  BlockTrace skipped;  // a command line of a skipped block
};

// The block state of one file; it starts active.
class BlockReader {
 public:
  // `traces` must outlive the reader.
  explicit BlockReader(const BlockTraces& traces) : traces_(traces) {}

  bool active() const { return active_; }

  // Acts on the expanded line `line`, which is no comment, by its first
  // word: IF, one of the eight one-line prefixes, ELSE and ENDIF (in any
  // case) are block lines; any other line is a command. `run` is given each
  // command to carry out: an active command line whole, or the rest of a
  // one-line condition that holds (traced as "Remaining part: " first).
  void Line(const Logger& log, const std::string& line, const std::function<void(const std::string&)>& run);

 private:
  void Trace(const Logger& log, const BlockTrace& trace, const std::string& line) const;

  const BlockTraces& traces_;
  bool active_ = true;
};

}  // namespace prask
