#include "src/ini/key_actions.h"

#include <algorithm>
#include <cstdint>

#include "src/ini/command_kinds.h"
#include "src/ini/numbered_keys.h"
#include "src/base/text.h"
#include "src/base/log.h"

namespace prask {
namespace {

constexpr const char* kKeyLineTrace = "GetKey Val from: ";
constexpr const char* kActKeyTrace = "    --> ActKey : ";
constexpr const char* kActValTrace = "    --> ActVal : ";

bool ValuePasses(ValueTest test, const CmdNode& node, const std::string& act_val) {
  switch (test) {
    case ValueTest::kAny:
      return true;
    case ValueTest::kExact:
      return node.Value == act_val;
    case ValueTest::kUpper:
      return EqualUpper(node.Value, act_val);
    case ValueTest::kUpperAndNotActed:
      return EqualUpper(node.Value, act_val) && !node.Acted;
  }
  return false;
}

// One step of the key-line search, for a command `node` of the line's
// section: true when it decides the line. Traces (level 9) and raises counts
// through `numbers` for every command of the section it meets.
bool DecidesKeyLine(const Logger& log, CmdNode& node, const KeyLineParts& parts, std::string_view line,
                    NumberKeeper& numbers) {
  const KindRow& row = RowOf(node.Kind);
  if (!row.key_line) return false;
  bool key_matches = EqualUpper(node.Key, parts.ActKey);
  if (!key_matches) {
    // Every command of the section with another key looks at the line's
    // family name (and traces it); only the numbered kinds match by it.
    std::string family = TracedFamilyName(log, parts.ActKey);
    key_matches = row.family && UpperCase(node.Key) == family;
  }
  if (!key_matches) return false;
  if (row.numbered) numbers.RaiseFamily(node, TracedKeyNumber(log, parts.ActKey));
  if (row.trace_before != nullptr) log.Msg(9, row.trace_before, line);
  if (!ValuePasses(row.test, node, parts.ActVal)) return false;
  if (row.trace_chosen != nullptr) log.Msg(9, row.trace_chosen, line);
  return true;
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string Written(const KeyLine& line) {
  std::string written(line.text);
  written.append(line.tail);
  return written;
}

// Where the value lies is found in the line as written, so that blanks that
// stood after "=" stay there also when the value was empty.
std::string WithValue(const KeyLine& line, std::string_view value) {
  const std::string whole = Written(line);
  const std::string_view text = line.text;
  size_t text_end = text.size();
  while (text_end > 0 && IsBlankOrTab(text[text_end - 1])) --text_end;
  const size_t equal = text.find('=');
  std::string result;
  if (equal == std::string_view::npos) {
    // All key: the value follows it.
    result.assign(whole, 0, text_end);
    result.append("=").append(value);
    result.append(whole, text_end, std::string::npos);
    return result;
  }
  size_t value_begin = equal + 1;
  while (value_begin < whole.size() && IsBlankOrTab(whole[value_begin])) ++value_begin;
  const size_t value_end = std::max(value_begin, text_end);
  result.assign(whole, 0, value_begin);
  result.append(value);
  result.append(whole, value_end, std::string::npos);
  return result;
}

std::string_view CommentedKey(const KeyLineParts& parts) {
  std::string_view key = std::string_view(parts.ActKey).substr(1);
  while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
  return key;
}

KeyLineParts SplitKeyLine(std::string_view line) {
  KeyLineParts parts;
  SplitKeyLine(line, &parts);
  return parts;
}

void SplitKeyLine(std::string_view line, KeyLineParts* parts) {
  size_t begin = 0;
  size_t end = line.size();
  while (begin < end && IsBlank(line[begin])) ++begin;
  while (end > begin && IsBlank(line[end - 1])) --end;
  const std::string_view trimmed = line.substr(begin, end - begin);
  const size_t equal = trimmed.find('=');
  std::string_view key = trimmed.substr(0, equal);
  std::string_view value = equal == std::string_view::npos ? std::string_view() : trimmed.substr(equal + 1);
  while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
  while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
  parts->ActKey.assign(key);
  parts->ActVal.assign(value);
}

CmdNode* FindDecidingCommand(const Logger& log, CommandSet& commands, const std::string& section,
                             const KeyLineParts& parts, const std::string& line) {
  PlainNumbers numbers(commands);
  for (CmdNode& node : commands.CommandList) {
    if (!RowOf(node.Kind).key_line) continue;
    if (!EqualUpper(node.Section, section)) continue;
    if (DecidesKeyLine(log, node, parts, line, numbers)) return &node;
  }
  return nullptr;
}

void TraceKeyLine(const Logger& log, std::string_view line, const KeyLineParts& parts) {
  log.Msg(9, kKeyLineTrace, line);
  log.Msg(9, kActKeyTrace, parts.ActKey);
  log.Msg(9, kActValTrace, parts.ActVal);
}

LineFate CarryOutKeyLine(const Logger& log, CmdNode* node, const KeyLineParts& parts, const KeyLine& line,
                         const std::string& section, NumberKeeper& numbers, std::string* changed) {
  if (node == nullptr) return LineFate::kKept;
  const LineFate fate = RowOf(node->Kind).action(log, *node, parts, line, numbers, changed);
  // The search stops at the deciding command, so older numbered commands of
  // the family may not have seen this line; a line that stays a live key
  // still takes its number, or a later addition would reuse it.
  if (!RowOf(node->Kind).removes_live_key) numbers.CountMember(section, parts.ActKey);
  return fate;
}

LineFate HandleKeyLine(const Logger& log, CommandSet& commands, const KeyLine& line, const std::string& section,
                       std::string* changed) {
  const std::string text(line.text);
  KeyLineParts parts = SplitKeyLine(text);
  TraceKeyLine(log, text, parts);
  CmdNode* node = FindDecidingCommand(log, commands, section, parts, text);
  PlainNumbers numbers(commands);
  return CarryOutKeyLine(log, node, parts, line, section, numbers, changed);
}

}  // namespace prask
