#include "src/ini/key_actions.h"

#include <cstdint>
#include <iterator>

#include "src/ini/value_lists.h"
#include "src/ini/numbered_keys.h"
#include "src/base/text.h"
#include "src/base/exit.h"
#include "src/base/log.h"

namespace prask {
namespace {

constexpr const char* kKeyLineTrace = "GetKey Val from: ";
constexpr const char* kActKeyTrace = "    --> ActKey : ";
constexpr const char* kActValTrace = "    --> ActVal : ";
constexpr const char* kExactValueTrace = "AddkeyanywayU,Deletekeyvalu:";
constexpr const char* kUpperValueTrace = "Addkeyanyway,Deletekeyval,Commentkeyval:";
constexpr const char* kDeleteNumTrace = "DeleteKeyValNum:";
constexpr const char* kUncommentValTrace = "UCommentkeyval :";
constexpr const char* kDeletingTrace = "Deleting line: ";
constexpr const char* kAddKeyTrace = "Addkey(Anyway(u)) :";
constexpr const char* kReplacingLabel = "Replacing <";
constexpr const char* kNotReplacingLabel = "NOT Replacing <";
constexpr const char* kReplacingLabelEnd = "> with : ";
constexpr const char* kEnvSet = "Envvar set ok :";
constexpr const char* kEnvNotSet = "Envvar NOT set:";
constexpr const char* kInternalError = "Internal error:";
constexpr const char* kInternalErrorText = "4";
constexpr int kInternalErrorStatus = 4;

using Action = void (*)(const RunOptions& options, OutputFile& out, CmdNode& node, const KeyLineParts& parts,
                        const std::string& line, NumberKeeper& numbers);

void DeleteLine(const RunOptions& options, OutputFile&, CmdNode&, const KeyLineParts&, const std::string& line,
                NumberKeeper&) {
  LogMsg(options.Verbose, 9, kDeletingTrace, line);
}

void CommentLine(const RunOptions&, OutputFile& out, CmdNode&, const KeyLineParts&, const std::string& line,
                 NumberKeeper&) {
  WriteLine(out, ";" + line);
}

// An uncomment command on a line that is no comment: nothing to do.
void KeepLine(const RunOptions&, OutputFile& out, CmdNode&, const KeyLineParts&, const std::string& line,
              NumberKeeper&) {
  WriteLine(out, line);
}

void MergeValue(const RunOptions& options, OutputFile& out, CmdNode& node, const KeyLineParts& parts,
                const std::string& line, NumberKeeper&) {
  WriteLine(out, MergeKeyAction(options, &node, line, parts.ActVal));
}

void MergeValueFront(const RunOptions& options, OutputFile& out, CmdNode& node, const KeyLineParts& parts,
                     const std::string& line, NumberKeeper&) {
  WriteLine(out, MergeFKeyAction(options, &node, line, parts.ActVal));
}

void StripValue(const RunOptions& options, OutputFile& out, CmdNode& node, const KeyLineParts& parts,
                const std::string& line, NumberKeeper&) {
  WriteLine(out, StripKeyAction(options, &node, line, parts.ActVal));
}

void AddNumbered(const RunOptions& options, OutputFile& out, CmdNode& node, const KeyLineParts& parts,
                 const std::string& line, NumberKeeper& numbers) {
  WriteLine(out, AddKeyNumericAction(options, &node, line, parts.ActKey, numbers));
}

// Copies the line's value into the environment variable the command names;
// the line stays as it is.
void CopyToEnvironment(const RunOptions& options, OutputFile& out, CmdNode& node, const KeyLineParts& parts,
                       const std::string& line, NumberKeeper&) {
  if (Sys().env->Set(node.Value, parts.ActVal)) {
    LogMsg(options.Verbose, 5, kEnvSet, node.Value);
  } else {
    LogMsg(options.Verbose, 3, kEnvNotSet, node.Value);
  }
  node.Done = 1;
  WriteLine(out, line);
}

// An existing key gets the command's value, unless the command had ? in
// front. The line is rebuilt from its key, so blanks around "=" go.
void ChangeValue(const RunOptions& options, OutputFile& out, CmdNode& node, const KeyLineParts& parts,
                 const std::string& line, NumberKeeper&) {
  LogMsg(options.Verbose, 9, kAddKeyTrace, line);
  const char* label = node.DoAllways != 0 ? kReplacingLabel : kNotReplacingLabel;
  if (options.Verbose >= 9) {
    LogMsg(options.Verbose, 9, label + parts.ActKey + "=" + parts.ActVal + kReplacingLabelEnd, node.Value);
  }
  WriteLine(out, parts.ActKey + "=" + (node.DoAllways != 0 ? node.Value : parts.ActVal));
  node.Done = 1;
}

// An uncomment-section command is chosen only by a line with an empty key
// ("=x"); the program has no sound way on from there.
[[noreturn]] void InternalError(const RunOptions& options, OutputFile&, CmdNode&, const KeyLineParts&,
                                const std::string&, NumberKeeper&) {
  LogMsg(options.Verbose, 0, kInternalError, kInternalErrorText);
  EndProgram(kInternalErrorStatus);
}

// How each kind of command takes part in the search and what it does to a
// line it decides.
struct KindRule {
  KindSearch search;
  bool raises_number;        // a match raises the family's count first
  const char* trace_before;  // level 9 with the line, before the value test
  const char* trace_chosen;  // level 9 with the line, when the value test passed
  Action action;
};

constexpr ValueTest kAny = ValueTest::kAny;
constexpr ValueTest kExact = ValueTest::kExact;
constexpr ValueTest kUpper = ValueTest::kUpper;
constexpr ValueTest kUpperAndNotDone = ValueTest::kUpperAndNotDone;

constexpr KindRule kRules[] = {
    /* DeleteSection   */ {{false, false, kAny}, false, nullptr, nullptr, nullptr},
    /* DeleteKey       */ {{true, false, kAny}, false, nullptr, nullptr, DeleteLine},
    /* DeleteKeyVal    */ {{true, false, kUpper}, false, nullptr, kUpperValueTrace, DeleteLine},
    /* DeleteKeyValNum */ {{true, true, kUpper}, false, nullptr, kDeleteNumTrace, DeleteLine},
    /* DeleteKeyNum    */ {{true, true, kAny}, false, nullptr, nullptr, DeleteLine},
    /* DeleteKeyValU   */ {{true, false, kExact}, false, kExactValueTrace, nullptr, DeleteLine},
    /* CommentSection  */ {{false, false, kAny}, false, nullptr, nullptr, nullptr},
    /* CommentKey      */ {{true, false, kAny}, false, nullptr, nullptr, CommentLine},
    /* CommentKeyVal   */ {{true, false, kUpper}, false, nullptr, kUpperValueTrace, CommentLine},
    /* UCommentSection */ {{true, false, kAny}, false, nullptr, nullptr, InternalError},
    /* UCommentKey     */ {{true, false, kAny}, false, nullptr, nullptr, KeepLine},
    /* UCommentKeyVal  */ {{true, false, kUpper}, false, nullptr, kUncommentValTrace, KeepLine},
    /* MergeKey        */ {{true, false, kAny}, false, nullptr, nullptr, MergeValue},
    /* MergeFKey       */ {{true, false, kAny}, false, nullptr, nullptr, MergeValueFront},
    /* StripKey        */ {{true, false, kAny}, false, nullptr, nullptr, StripValue},
    /* SetEnv          */ {{true, false, kAny}, false, nullptr, nullptr, CopyToEnvironment},
    /* AddKeyNumeric   */ {{true, true, kUpperAndNotDone}, true, nullptr, nullptr, AddNumbered},
    /* AddKey          */ {{true, false, kAny}, false, nullptr, nullptr, ChangeValue},
    /* AddKeyAnyway    */ {{true, false, kUpper}, false, nullptr, kUpperValueTrace, ChangeValue},
    /* AddKeyAnywayU   */ {{true, false, kExact}, false, kExactValueTrace, nullptr, ChangeValue},
};
static_assert(std::size(kRules) == AddKeyAnywayU + 1, "one rule for every kind of command");

const KindRule* RuleOf(uint8_t kind) { return kind < std::size(kRules) ? &kRules[kind] : nullptr; }

bool ValuePasses(ValueTest test, const CmdNode& node, const std::string& act_val) {
  switch (test) {
    case ValueTest::kAny:
      return true;
    case ValueTest::kExact:
      return node.Value == act_val;
    case ValueTest::kUpper:
      return EqualUpper(node.Value, act_val);
    case ValueTest::kUpperAndNotDone:
      return EqualUpper(node.Value, act_val) && node.Done == 0;
  }
  return false;
}

// One step of the key-line search, for a command `node` of the line's
// section: true when it decides the line. Traces (level 9) and raises counts
// through `numbers` for every command of the section it meets.
bool DecidesKeyLine(const RunOptions& options, CmdNode& node, const KeyLineParts& parts, std::string_view line,
                    NumberKeeper& numbers) {
  const KindRule* rule = RuleOf(node.Kind);
  if (rule == nullptr || !rule->search.candidate) return false;
  bool key_matches = EqualUpper(node.Key, parts.ActKey);
  if (!key_matches) {
    // Every command of the section with another key looks at the line's
    // family name (and traces it); only the numbered kinds match by it.
    std::string family = SNum(options, parts.ActKey);
    key_matches = rule->search.family && UpperCase(node.Key) == family;
  }
  if (!key_matches) return false;
  if (rule->raises_number) numbers.RaiseFamily(node, GetNum(options, parts.ActKey));
  if (rule->trace_before != nullptr) LogMsg(options.Verbose, 9, rule->trace_before, line);
  if (!ValuePasses(rule->search.test, node, parts.ActVal)) return false;
  if (rule->trace_chosen != nullptr) LogMsg(options.Verbose, 9, rule->trace_chosen, line);
  return true;
}

}  // namespace

const KindSearch* SearchOf(uint8_t kind) {
  const KindRule* rule = RuleOf(kind);
  return rule == nullptr ? nullptr : &rule->search;
}

bool RemovesLiveKey(uint8_t kind) {
  switch (kind) {
    case DeleteKey:
    case DeleteKeyVal:
    case DeleteKeyValNum:
    case DeleteKeyNum:
    case DeleteKeyValU:
    case CommentKey:
    case CommentKeyVal:
      return true;
    default:
      return false;
  }
}

bool RevivesCommentedHeader(uint8_t kind) {
  switch (kind) {
    case UCommentSection:
    case UCommentKey:
    case UCommentKeyVal:
    case MergeKey:
    case MergeFKey:
    case AddKeyNumeric:
    case AddKey:
    case AddKeyAnyway:
    case AddKeyAnywayU:
      return true;
    default:
      return false;
  }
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

CmdNode* FindDecidingCommand(const RunOptions& options, CommandSet& commands, const std::string& section,
                             const KeyLineParts& parts, const std::string& line) {
  PlainNumbers numbers(commands);
  for (CmdNode& node : commands.CommandList) {
    const KindRule* rule = RuleOf(node.Kind);
    if (rule == nullptr || !rule->search.candidate) continue;
    if (!EqualUpper(node.Section, section)) continue;
    if (DecidesKeyLine(options, node, parts, line, numbers)) return &node;
  }
  return nullptr;
}

void TraceKeyLine(const RunOptions& options, std::string_view line, const KeyLineParts& parts) {
  LogMsg(options.Verbose, 9, kKeyLineTrace, line);
  LogMsg(options.Verbose, 9, kActKeyTrace, parts.ActKey);
  LogMsg(options.Verbose, 9, kActValTrace, parts.ActVal);
}

void CarryOutKeyLine(const RunOptions& options, OutputFile& out, CmdNode* node, const KeyLineParts& parts,
                     const std::string& line, const std::string& section, NumberKeeper& numbers) {
  if (node == nullptr) {
    WriteLine(out, line);
    return;
  }
  RuleOf(node->Kind)->action(options, out, *node, parts, line, numbers);
  // The search stops at the deciding command, so older numbered commands of
  // the family may not have seen this line; a line that stays a live key
  // still takes its number, or a later addition would reuse it.
  if (!RemovesLiveKey(node->Kind)) numbers.CountMember(section, parts.ActKey);
}

void HandleKeyLine(const RunOptions& options, OutputFile& out, CommandSet& commands, const std::string& line,
                   const std::string& section) {
  KeyLineParts parts = SplitKeyLine(line);
  TraceKeyLine(options, line, parts);
  CmdNode* node = FindDecidingCommand(options, commands, section, parts, line);
  PlainNumbers numbers(commands);
  CarryOutKeyLine(options, out, node, parts, line, section, numbers);
}

}  // namespace prask
