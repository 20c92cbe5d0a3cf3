#include "src/ini/lookup.h"

#include "src/base/text.h"
#include "src/ini/key_actions.h"

namespace prask {

bool ParseKeyName(std::string_view text, KeyName* name) {
  if (text.empty() || text[0] != '[') return false;
  const size_t bracket = text.find(']');
  if (bracket == std::string_view::npos) return false;
  std::string key = alltrim(text.substr(bracket + 1));
  if (key.empty()) return false;
  name->section = bracket == 1 ? std::string() : std::string(text.substr(0, bracket + 1));
  name->key = std::move(key);
  return true;
}

Status LookupValue(LineReader& in, const KeyName& name, std::optional<std::string>* value) {
  value->reset();
  // Before the first header the section is empty, as in the pass.
  bool in_section = name.section.empty();
  KeyLineParts parts;
  std::string_view line;
  while (in.ReadLineView(&line)) {
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty()) continue;
    if (line[0] == '[') {
      in_section = EqualUpper(line, name.section);
      continue;
    }
    // A commented header ends the section before it, and its own lines are
    // commented out with it.
    if (line.size() > 2 && line[0] == ';' && line[1] == '[') in_section = false;
    if (line[0] == ';' || !in_section) continue;
    if (line.find('=') == std::string_view::npos) continue;
    SplitKeyLine(line, &parts);
    if (EqualUpper(parts.ActKey, name.key)) {
      *value = parts.ActVal;
      return Status::Ok();
    }
  }
  return in.status();
}

}  // namespace prask
