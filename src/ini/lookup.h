// Reading an INI file as the line pass sees it, for --get: one value, the
// key lines of a section, the sections of a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace prask {

// Where a value is looked up: `section` with its brackets ("[windows]"), or
// empty for the key lines before the first header; `key` without blanks
// around it.
struct KeyName {
  std::string section;
  std::string key;
};

// Reads "[section]key" as a CMD line names a key: the section up to and
// including the first "]", the key after it, trimmed. "[]key" names a key
// before the first header. Returns false, leaving *name alone, when `text`
// does not begin with "[", has no "]" or names no key.
bool ParseKeyName(std::string_view text, KeyName* name);

// Reads "[section]" (nothing but blanks after the "]") into *section, with
// its brackets; "[]" gives an empty section, the lines before the first
// header. Returns false, leaving *section alone, for anything else.
bool ParseSectionName(std::string_view text, std::string* section);

// Reads `in` to the first live key line "key=value" of the section `name`
// names (section and key compared without regard to case, lines right-trimmed
// and cut at their first "=" as the pass does) and stores its value in
// *value; leaves *value empty when there is none. Comment lines are not live,
// and neither are the key lines under a commented header, whose section is
// commented out. Stops reading at the match. Returns the reader's status.
Status LookupValue(LineReader& in, const KeyName& name, std::optional<std::string>* value);

// Every live key line "key=value" of the first section of `in` that
// `section` names (as ParseSectionName gives it), in file order, as
// "key=value" the way the pass cuts it (without blanks around the key and
// before the value) into *lines. Lines without "=" are not listed. Returns
// the reader's status.
Status ListSectionKeys(LineReader& in, const std::string& section, std::vector<std::string>* lines);

// Every header of a live section of `in` as it stands (right-trimmed), in
// file order, each name once (compared without regard to case, the first
// spelling kept), into *headers. Returns the reader's status.
Status ListSections(LineReader& in, std::vector<std::string>* headers);

}  // namespace prask
