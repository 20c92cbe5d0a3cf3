// The line pass: the old lines of an INI file in, the new lines out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "src/base/log.h"
#include "src/ini/command_kinds.h"

namespace prask {

// The state of one pass over the old lines; nothing of it survives the pass.
struct PassState {
  // The header of the section being read, upper-cased, brackets included;
  // empty before the first header.
  std::string CurrentSection;
  // False until the first header is written; in the normal form every later
  // header gets one empty line in front of it.
  bool HeaderWritten = false;
  // What becomes of the lines of the section being read: kDelete or
  // kComment while a section command names it.
  SectionFate Fate = SectionFate::kKeep;
};

class CommandSearch;

// One pass over the old lines of `in` (null: no old content) that writes the
// new lines to `out` with the commands that `search` holds, and the
// additions at the section ends and the end. A byte-order mark at the
// start of the old content is written back first. Returns the reader's status:
// when reading failed, the output is incomplete and must not be used.
// Failures of `out` stick in it and are left to its owner. The lines the
// pass makes end in `line_end` (kCrLf, kLf or kCr of src/ini/writer.h).
//
// The normal form: blank lines go, every header but the first gets one
// empty line before it, every line is right-trimmed and ends in `line_end`.
// With `keep_layout`, the same commands act with the same messages, and
// every line they leave alone is written as it was read, with its own line
// end; blank lines stay, and a missing line end after the last line stays
// missing unless a line follows it. A changed line keeps its own line end
// and changes only where its command must (KeyLine, WithValue); a deleted
// section leaves the blank lines and comments right before the next header
// (or the end); additions follow the last non-blank line of their section;
// the bytes from a 0x1A that ended the data are written back last.
Status IniPass(const Logger& log, CommandSearch& search, LineReader* in, OutputFile& out,
               std::string_view line_end = "\r\n", bool keep_layout = false);

}  // namespace prask
