#include "src/ini/numbered_keys.h"

#include <limits>

#include "src/base/text.h"
#include "src/ini/command_kinds.h"
#include "src/base/log.h"

namespace prask {
namespace {

constexpr char kGetNumTrace[] = "GetNum returns : ";
constexpr char kSNumTrace[] = "SNum returns :";
constexpr char kAddKeyNumericTrace[] = "Addkeynumeric:";

// The largest number a key can carry, one below the 32-bit maximum so that
// the member written after it still fits.
constexpr int32_t kMaxKeyNumber = std::numeric_limits<int32_t>::max() - 1;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the run of digits at the end of `key` begins (key.size() when none).
size_t TrailingDigitsStart(std::string_view key) {
  size_t start = key.size();
  while (start > 0 && IsDigit(key[start - 1])) --start;
  return start;
}

// The value of `digits`, clamped at every step so that a run of any length
// never overflows.
int32_t DigitsValue(std::string_view digits) {
  int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > kMaxKeyNumber) value = kMaxKeyNumber;
  }
  return static_cast<int32_t>(value);
}

std::string FamilyName(std::string_view key) { return UpperCase(WithoutNumber(key)); }

}  // namespace

int32_t KeyNumber(std::string_view key) { return DigitsValue(key.substr(TrailingDigitsStart(key))); }

// The digits become blanks, which the trim then takes with any blanks
// before them.
std::string_view WithoutNumber(std::string_view key) {
  size_t end = TrailingDigitsStart(key);
  while (end > 0 && IsBlank(key[end - 1])) --end;
  return key.substr(0, end);
}

void PlainNumbers::RaiseFamily(const CmdNode& node, int32_t n) { RaiseKeyNumber(commands_, node.Section, node.Key, n); }

void PlainNumbers::CountMember(const std::string& section, std::string_view act_key) {
  CountFamilyMember(commands_, section, act_key);
}

int32_t TracedKeyNumber(const Logger& log, std::string_view key) {
  std::string_view digits = key.substr(TrailingDigitsStart(key));
  log.Msg(9, kGetNumTrace, digits);
  return DigitsValue(digits);
}

std::string TracedFamilyName(const Logger& log, std::string_view key) {
  std::string result = FamilyName(key);
  log.Msg(9, kSNumTrace, result);
  return result;
}

int32_t NextKeyNumber(int32_t number) { return number >= std::numeric_limits<int32_t>::max() ? number : number + 1; }

void RaiseKeyNumber(CommandSet& commands, std::string_view section, std::string_view key, int32_t n) {
  for (CmdNode& node : commands.CommandList) {
    if (node.Acted || !RowOf(node.Kind).numbered) continue;
    if (!EqualUpper(node.Section, section) || node.Key != key) continue;
    if (n >= node.Number) node.Number = n;
  }
}

void CountFamilyMember(CommandSet& commands, std::string_view section, std::string_view act_key) {
  const int32_t number = KeyNumber(act_key);
  const std::string family = FamilyName(act_key);
  for (CmdNode& node : commands.CommandList) {
    if (node.Acted || !RowOf(node.Kind).numbered || !EqualUpper(node.Section, section)) continue;
    if (!EqualUpper(node.Key, act_key) && UpperCase(node.Key) != family) continue;
    if (number >= node.Number) node.Number = number;
  }
}

std::string AddKeyNumericAction(const Logger& log, CmdNode* node, std::string_view line, const std::string& act_key,
                                NumberKeeper& numbers) {
  log.Msg(9, kAddKeyNumericTrace, line);
  // Acted first: the node itself is then left out of the raise of its family
  // and takes the number on its own below.
  numbers.Settle(*node);
  node->Acted = true;
  numbers.RaiseFamily(*node, TracedKeyNumber(log, act_key));
  int32_t number = TracedKeyNumber(log, act_key);
  if (number > node->Number) node->Number = number;
  return std::string(line);
}

}  // namespace prask
