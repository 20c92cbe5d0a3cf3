// What each kind of stored command is, in one table: the command and the
// parts that store it, how it takes part in the pass, and what it does to a
// key line it decides.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "src/base/log.h"
#include "src/ini/command_store.h"

namespace prask {

struct KeyLineParts;
class NumberKeeper;

// How the key or the value of a parsed command bears on a kind.
enum class PartRule : uint8_t {
  kAny,       // either way
  kEmpty,     // the kind of its command for an empty part
  kGiven,     // the kind of its command for a part that is there
  kRequired,  // its command needs the part: without it the command is dropped
};

// When a key-line candidate's value lets it decide the line.
enum class ValueTest : uint8_t {
  kAny,              // always
  kExact,            // Value equals ActVal byte for byte
  kUpper,            // Value equals ActVal upper-cased
  kUpperAndNotDone,  // as kUpper, and the command has not acted yet
};

// What a kind does to the key line `line` (split into `parts`) that `node`
// decided: writes zero or one line to `out`, may mark commands done.
using KeyLineAction = void (*)(const Logger& log, OutputFile& out, CmdNode& node, const KeyLineParts& parts,
                               const std::string& line, NumberKeeper& numbers);

struct KindRow {
  CmdKind kind;
  // Storing: the command that stores the kind, and how the key and value
  // choose it among that command's kinds or are required by it; a command
  // without a required part is dropped with the messages `ignoring` (the
  // label of the section) and `no_key` or `no_value`, at level 3.
  CmdCode code;
  PartRule key;
  PartRule value;
  const char* ignoring;
  const char* no_key;
  const char* no_value;
  // The pass.
  bool adds;                 // writes its key line where none decided it: at its section's end, or in a new section
  bool revives_header;       // while pending, brings a commented header of its section back to life
  bool removes_live_key;     // leaves no live key line behind when it decides one
  bool key_line;             // a candidate of the key-line search (section commands act at headers)
  bool family;               // its key also matches the numbered members of its Key (Font: Font1, Font 2)
  ValueTest test;            // when its value lets it decide a key line
  bool raises_number;        // a match raises the family's count first
  const char* trace_before;  // level 9 with the line, before the value test (or null)
  const char* trace_chosen;  // level 9 with the line, when the value test passed (or null)
  KeyLineAction action;      // null for the kinds that decide no key line
};

// The row of `kind`.
const KindRow& RowOf(CmdKind kind);

// The kind `code` stores for a command with `key` and `value`, or null when
// the code stores none (replacements, no command) or the command lacks a
// part it requires: *missing is then the row whose messages tell so.
const KindRow* KindFor(CmdCode code, const std::string& key, const std::string& value, const KindRow** missing);

}  // namespace prask
