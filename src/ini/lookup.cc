#include "src/ini/lookup.h"

#include <unordered_set>

#include "src/base/text.h"
#include "src/ini/key_actions.h"

namespace prask {
namespace {

// The lines of `in` that the pass reads as live, right-trimmed: headers, and
// key lines that hold a "=" with the header of their section (empty before
// the first one). A commented header ends the section before it, and its
// own lines are commented out with it. `visit` returns false to stop.
template <typename Visit>
Status ForEachLiveLine(LineReader& in, Visit visit) {
  std::string_view header;  // empty: before the first header, or in a commented section
  std::string header_text;
  bool live = true;
  std::string_view line;
  while (in.ReadLineView(&line)) {
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    if (line.empty()) continue;
    if (line[0] == '[') {
      header_text.assign(line);
      header = header_text;
      live = true;
      if (!visit(header, std::string_view())) return Status::Ok();
      continue;
    }
    if (line.size() > 2 && line[0] == ';' && line[1] == '[') live = false;
    if (line[0] == ';' || !live || line.find('=') == std::string_view::npos) continue;
    if (!visit(header, line)) return Status::Ok();
  }
  return in.status();
}

}  // namespace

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

bool ParseSectionName(std::string_view text, std::string* section) {
  if (text.empty() || text[0] != '[') return false;
  const size_t bracket = text.find(']');
  if (bracket == std::string_view::npos || !alltrim(text.substr(bracket + 1)).empty()) return false;
  *section = bracket == 1 ? std::string() : std::string(text.substr(0, bracket + 1));
  return true;
}

Status LookupValue(LineReader& in, const KeyName& name, std::optional<std::string>* value) {
  value->reset();
  KeyLineParts parts;
  return ForEachLiveLine(in, [&](std::string_view header, std::string_view line) {
    if (line.empty() || !EqualUpper(header, name.section)) return true;
    SplitKeyLine(line, &parts);
    if (!EqualUpper(parts.ActKey, name.key)) return true;
    *value = parts.ActVal;
    return false;
  });
}

Status ListSectionKeys(LineReader& in, const std::string& section, std::vector<std::string>* lines) {
  lines->clear();
  // Only the first section of the name: the lines before the first header
  // are a section of their own, met at once.
  bool seen = section.empty();
  bool inside = section.empty();
  KeyLineParts parts;
  return ForEachLiveLine(in, [&](std::string_view header, std::string_view line) {
    if (line.empty()) {
      if (inside) return false;  // the section ended
      inside = !seen && EqualUpper(header, section);
      seen = seen || inside;
      return true;
    }
    if (!inside) return true;
    SplitKeyLine(line, &parts);
    lines->push_back(parts.ActKey + "=" + parts.ActVal);
    return true;
  });
}

Status ListSections(LineReader& in, std::vector<std::string>* headers) {
  headers->clear();
  std::unordered_set<std::string> seen;  // upper-cased
  return ForEachLiveLine(in, [&](std::string_view header, std::string_view line) {
    if (line.empty() && seen.insert(UpperCase(header)).second) headers->emplace_back(header);
    return true;
  });
}

}  // namespace prask
