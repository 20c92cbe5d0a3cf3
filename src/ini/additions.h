// Additions at section ends: the adding commands that no line satisfied are
// written as new key lines when their section ends, and under new headers at
// the end of the file when their section never occurred.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "src/ini/numbered_keys.h"
#include "src/ini/pass.h"
#include "src/ini/command_store.h"
#include "src/ini/writer.h"
#include "src/base/log.h"

namespace prask {

// True for a command of an adding kind that has not acted yet.
bool IsPending(const CmdNode& node);

// Writes every pending adding command of the command list of `commands`,
// from position `first` to its end (towards older commands), whose Section,
// upper-cased, equals `section` as a key line, and marks it as acted. When
// the section that ends was deleted or commented out (`fate`), the
// command's own Section is written first as a new header after an empty
// line (IniWriter::EmptyLineBeforeNewHeader), once, with a level-3 message.
// Traces "FlushSection : " at level 9.
void FlushSection(const Logger& log, IniWriter& out, CommandSet& commands, size_t first, const std::string& section,
                  SectionFate fate);

// At the end of the input: writes a new section for every command still
// pending, newest first, each with the pending commands of its section. Sets
// CurrentSection and HeaderWritten of `state`.
void WriteNewSections(const Logger& log, IniWriter& out, CommandSet& commands, PassState& state);

// The additions at the end of one section, as FlushSection writes them;
// shared by the walk over the list and the command index. Construction
// traces "FlushSection : " with `section`.
class SectionEnd {
 public:
  SectionEnd(const Logger& log, IniWriter& out, const std::string& section, SectionFate fate, NumberKeeper& numbers);
  // Writes the pending command `node` of the section (after the new header
  // the first one needs, if any) and marks it as acted.
  void Add(CmdNode& node);

 private:
  Logger log_;
  IniWriter& out_;
  SectionFate fate_;
  NumberKeeper& numbers_;
};

// Starts the new section of the pending command `node` at the end of the
// file: CurrentSection of `state` becomes its Section upper-cased, and its
// Section is written as written, after an empty line
// (IniWriter::EmptyLineBeforeNewHeader; in the normal form unless no header
// has been written before, HeaderWritten).
void StartNewSection(IniWriter& out, const CmdNode& node, PassState& state);

}  // namespace prask
