// Finding, in the bytes ahead of the pass, the lines it would write exactly
// as they were read, many at once.
#pragma once

namespace prask {

// What makes a line one the pass must look at on its own, in a section
// whose commands can touch none of its lines.
struct RunRules {
  // Keeping the layout: only a header (live or commented) and a 0x1A byte
  // stop a run. In the normal form so do a line that is blank or ends in
  // blanks or tabs, and a line end other than the one the pass writes.
  bool keep_layout = false;
  // The normal form writes LF alone (else CR LF).
  bool lf = false;
};

// The end of the longest run of whole lines that starts at `from` (a line
// start, right after a line end) and ends before `end` (the bytes held) and
// before the line that holds `stop` (a byte at or after `from`, or `end`;
// a line holds its line end),
// every line of which `rules` let go as it stands. The bytes from from - 1
// (the line end before it) to `end` must be readable. Returns `from` when
// no line qualifies; the end returned is always a line start, of a line
// whose first byte is known (a run never ends in a CR that may be half of
// a CR LF).
const char* EndOfKeptRun(const char* from, const char* end, const char* stop, RunRules rules);

// True when the last line of the run [from, run_end) holds only blanks and
// tabs (or nothing) before its line end.
bool LastLineIsBlank(const char* from, const char* run_end);

}  // namespace prask
