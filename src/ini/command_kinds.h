// What each kind of stored command is, in one table: the command and the
// parts that store it, how it takes part in the pass, and what it does to a
// key line it decides. The pass and the searches ask the table, never a
// kind by name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "src/base/log.h"
#include "src/ini/command_store.h"

namespace prask {

struct KeyLineParts;
struct KeyLine;
class NumberKeeper;

// What a command made of the key line it decided.
enum class LineFate : uint8_t {
  kKept,     // the line stays as it is
  kDropped,  // the line goes
  kChanged,  // the line is replaced by another text
};

// How the key or the value of a parsed command bears on a kind.
enum class PartRule : uint8_t {
  kAny,       // either way
  kEmpty,     // the kind of its command for an empty part
  kGiven,     // the kind of its command for a part that is there
  kRequired,  // its command needs the part: without it the command is dropped
};

// When a key-line candidate's value lets it decide the line.
enum class ValueTest : uint8_t {
  kAny,               // always
  kExact,             // Value equals ActVal byte for byte
  kUpper,             // Value equals ActVal upper-cased
  kUpperAndNotActed,  // as kUpper, and the command has not acted yet
};

// What becomes of a section whose header a section command names.
enum class SectionFate : uint8_t {
  kKeep,     // written as it is
  kDelete,   // the header and its key lines go
  kComment,  // the header and its key lines are commented out
};

// Which commented lines of its section a pending uncomment command brings
// back to life.
enum class Uncommenting : uint8_t {
  kNone,
  kAnyLine,   // every commented key line of the section
  kKey,       // those of its Key
  kKeyValue,  // those of its Key with its Value (upper-cased)
};

// What a kind does to the key line `line` (split into `parts`) that `node`
// decided: the line's fate, with its new text in *changed for kChanged; may
// mark commands as acted.
using KeyLineAction = LineFate (*)(const Logger& log, CmdNode& node, const KeyLineParts& parts, const KeyLine& line,
                                   NumberKeeper& numbers, std::string* changed);

// One row of the table. Rows are written with the named setters below, so
// that each says only what its kind has.
struct KindRow {
  CmdKind kind = CmdKind::DeleteSection;
  // Storing: the command that stores the kind, and how the key and value
  // choose it among that command's kinds or are required by it; a command
  // without a required part is dropped with the messages `ignoring` (the
  // label of the section) and `no_key` or `no_value`, at level 3.
  CmdCode code = CmdCode::kNone;
  PartRule key = PartRule::kAny;
  PartRule value = PartRule::kAny;
  const char* ignoring = nullptr;
  const char* no_key = nullptr;
  const char* no_value = nullptr;
  // The pass.
  SectionFate fate = SectionFate::kKeep;  // what it does to its section's header (section commands)
  Uncommenting uncomments = Uncommenting::kNone;
  bool adds = false;            // writes its key line where none decided it: at its section's end, or in a new section
  bool revives_header = false;  // while pending, brings a commented header of its section back to life
  bool removes_live_key = false;  // leaves no live key line behind when it decides one
  bool key_line = false;          // a candidate of the key-line search (section commands act at headers)
  bool family = false;            // its key also matches the numbered members of its Key (Font: Font1, Font 2)
  // It writes the next member of its family (Font3 after Font2) and counts
  // the members it meets; a match raises the family's count first.
  bool numbered = false;
  ValueTest test = ValueTest::kAny;    // when its value lets it decide a key line
  const char* trace_before = nullptr;  // level 9 with the line, before the value test (or null)
  const char* trace_chosen = nullptr;  // level 9 with the line, when the value test passed (or null)
  KeyLineAction action = nullptr;      // null for the kinds that decide no key line

  // The named setters: each returns the row with one more column set.
  constexpr KindRow StoredBy(CmdCode c, PartRule k, PartRule v) const {
    KindRow row = *this;
    row.code = c;
    row.key = k;
    row.value = v;
    return row;
  }
  constexpr KindRow Ignoring(const char* section_label, const char* key_missing, const char* value_missing) const {
    KindRow row = *this;
    row.ignoring = section_label;
    row.no_key = key_missing;
    row.no_value = value_missing;
    return row;
  }
  constexpr KindRow Fate(SectionFate f) const {
    KindRow row = *this;
    row.fate = f;
    return row;
  }
  constexpr KindRow Uncomments(Uncommenting u) const {
    KindRow row = *this;
    row.uncomments = u;
    return row;
  }
  constexpr KindRow Adds() const {
    KindRow row = *this;
    row.adds = true;
    return row;
  }
  constexpr KindRow RevivesHeader() const {
    KindRow row = *this;
    row.revives_header = true;
    return row;
  }
  constexpr KindRow RemovesLiveKey() const {
    KindRow row = *this;
    row.removes_live_key = true;
    return row;
  }
  // A candidate of the key-line search, deciding when `t` passes, with
  // `act` to carry out.
  constexpr KindRow KeyLine(ValueTest t, KeyLineAction act) const {
    KindRow row = *this;
    row.key_line = true;
    row.test = t;
    row.action = act;
    return row;
  }
  constexpr KindRow Family() const {
    KindRow row = *this;
    row.family = true;
    return row;
  }
  constexpr KindRow Numbered() const {
    KindRow row = *this;
    row.numbered = true;
    return row;
  }
  constexpr KindRow Traces(const char* before, const char* chosen) const {
    KindRow row = *this;
    row.trace_before = before;
    row.trace_chosen = chosen;
    return row;
  }
};

// The row of `kind`.
const KindRow& RowOf(CmdKind kind);

// The kind `code` stores for a command with `key` and `value`, or null when
// the code stores none (replacements, no command) or the command lacks a
// part it requires: *missing is then the row whose messages tell so.
const KindRow* KindFor(CmdCode code, const std::string& key, const std::string& value, const KindRow** missing);

}  // namespace prask
