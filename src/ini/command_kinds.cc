#include "src/ini/command_kinds.h"

#include <iterator>

#include "src/base/exit.h"
#include "src/base/log.h"
#include "src/ini/key_actions.h"
#include "src/ini/numbered_keys.h"
#include "src/ini/value_lists.h"

namespace prask {
namespace {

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

void DeleteLine(const Logger& log, OutputFile&, CmdNode&, const KeyLineParts&, const std::string& line, NumberKeeper&) {
  log.Msg(9, kDeletingTrace, line);
}

void CommentLine(const Logger&, OutputFile& out, CmdNode&, const KeyLineParts&, const std::string& line,
                 NumberKeeper&) {
  WriteLine(out, ";" + line);
}

// An uncomment command on a line that is no comment: nothing to do.
void KeepLine(const Logger&, OutputFile& out, CmdNode&, const KeyLineParts&, const std::string& line, NumberKeeper&) {
  WriteLine(out, line);
}

void MergeValue(const Logger& log, OutputFile& out, CmdNode& node, const KeyLineParts& parts, const std::string& line,
                NumberKeeper&) {
  WriteLine(out, MergeKeyAction(log, &node, line, parts.ActVal));
}

void MergeValueFront(const Logger& log, OutputFile& out, CmdNode& node, const KeyLineParts& parts,
                     const std::string& line, NumberKeeper&) {
  WriteLine(out, MergeFKeyAction(log, &node, line, parts.ActVal));
}

void StripValue(const Logger& log, OutputFile& out, CmdNode& node, const KeyLineParts& parts, const std::string& line,
                NumberKeeper&) {
  WriteLine(out, StripKeyAction(log, &node, line, parts.ActVal));
}

void AddNumbered(const Logger& log, OutputFile& out, CmdNode& node, const KeyLineParts& parts, const std::string& line,
                 NumberKeeper& numbers) {
  WriteLine(out, AddKeyNumericAction(log, &node, line, parts.ActKey, numbers));
}

// Copies the line's value into the environment variable the command names;
// the line stays as it is.
void CopyToEnvironment(const Logger& log, OutputFile& out, CmdNode& node, const KeyLineParts& parts,
                       const std::string& line, NumberKeeper&) {
  if (Sys().env->Set(node.Value, parts.ActVal)) {
    log.Msg(5, kEnvSet, node.Value);
  } else {
    log.Msg(3, kEnvNotSet, node.Value);
  }
  node.Done = true;
  WriteLine(out, line);
}

// An existing key gets the command's value, unless the command had ? in
// front. The line is rebuilt from its key, so blanks around "=" go.
void ChangeValue(const Logger& log, OutputFile& out, CmdNode& node, const KeyLineParts& parts, const std::string& line,
                 NumberKeeper&) {
  log.Msg(9, kAddKeyTrace, line);
  const char* label = node.DoAllways ? kReplacingLabel : kNotReplacingLabel;
  if (log.Shows(9)) {
    log.Msg(9, label + parts.ActKey + "=" + parts.ActVal + kReplacingLabelEnd, node.Value);
  }
  WriteLine(out, parts.ActKey + "=" + (node.DoAllways ? node.Value : parts.ActVal));
  node.Done = true;
}

// An uncomment-section command is chosen only by a line with an empty key
// ("=x"); the program has no sound way on from there.
[[noreturn]] void InternalError(const Logger& log, OutputFile&, CmdNode&, const KeyLineParts&, const std::string&,
                                NumberKeeper&) {
  log.Msg(0, kInternalError, kInternalErrorText);
  EndProgram(kExitInternalError);
}

constexpr PartRule kAny = PartRule::kAny;
constexpr PartRule kEmpty = PartRule::kEmpty;
constexpr PartRule kGiven = PartRule::kGiven;
constexpr PartRule kRequired = PartRule::kRequired;
constexpr ValueTest kAnyValue = ValueTest::kAny;
constexpr ValueTest kExact = ValueTest::kExact;
constexpr ValueTest kUpper = ValueTest::kUpper;
constexpr ValueTest kUpperAndNotDone = ValueTest::kUpperAndNotDone;

// Columns: kind; code, key, value, ignoring, no_key, no_value; adds,
// revives_header, removes_live_key; key_line, family, test, raises_number,
// trace_before, trace_chosen, action.
constexpr KindRow kRows[] = {
    {CmdKind::DeleteSection, DEL, kEmpty, kAny, nullptr, nullptr, nullptr, false, false, false, false, false, kAnyValue,
     false, nullptr, nullptr, nullptr},
    {CmdKind::DeleteKey, DEL, kGiven, kEmpty, nullptr, nullptr, nullptr, false, false, true, true, false, kAnyValue,
     false, nullptr, nullptr, DeleteLine},
    {CmdKind::DeleteKeyVal, DEL, kGiven, kGiven, nullptr, nullptr, nullptr, false, false, true, true, false, kUpper,
     false, nullptr, kUpperValueTrace, DeleteLine},
    {CmdKind::DeleteKeyValNum, DEN, kAny, kGiven, nullptr, nullptr, nullptr, false, false, true, true, true, kUpper,
     false, nullptr, kDeleteNumTrace, DeleteLine},
    {CmdKind::DeleteKeyNum, DEN, kAny, kEmpty, nullptr, nullptr, nullptr, false, false, true, true, true, kAnyValue,
     false, nullptr, nullptr, DeleteLine},
    {CmdKind::DeleteKeyValU, DEU, kRequired, kRequired, "Ignoring CMD DEU, Section :", "No key-name to DEU....",
     "No value to DEU....", false, false, true, true, false, kExact, false, kExactValueTrace, nullptr, DeleteLine},
    {CmdKind::CommentSection, COM, kEmpty, kAny, nullptr, nullptr, nullptr, false, false, false, false, false,
     kAnyValue, false, nullptr, nullptr, nullptr},
    {CmdKind::CommentKey, COM, kGiven, kEmpty, nullptr, nullptr, nullptr, false, false, true, true, false, kAnyValue,
     false, nullptr, nullptr, CommentLine},
    {CmdKind::CommentKeyVal, COM, kGiven, kGiven, nullptr, nullptr, nullptr, false, false, true, true, false, kUpper,
     false, nullptr, kUpperValueTrace, CommentLine},
    {CmdKind::UCommentSection, UCO, kEmpty, kAny, nullptr, nullptr, nullptr, false, true, false, true, false, kAnyValue,
     false, nullptr, nullptr, InternalError},
    {CmdKind::UCommentKey, UCO, kGiven, kEmpty, nullptr, nullptr, nullptr, false, true, false, true, false, kAnyValue,
     false, nullptr, nullptr, KeepLine},
    {CmdKind::UCommentKeyVal, UCO, kGiven, kGiven, nullptr, nullptr, nullptr, false, true, false, true, false, kUpper,
     false, nullptr, kUncommentValTrace, KeepLine},
    {CmdKind::MergeKey, MKY, kRequired, kRequired, "Ignoring CMD MKY, Section :", "No key-name to MKY....",
     "No value to MKY....", true, true, false, true, false, kAnyValue, false, nullptr, nullptr, MergeValue},
    {CmdKind::MergeFKey, MKF, kRequired, kRequired, "Ignoring CMD MKF, Section :", "No key-name to MKF....",
     "No value to MKF....", true, true, false, true, false, kAnyValue, false, nullptr, nullptr, MergeValueFront},
    {CmdKind::StripKey, SKY, kRequired, kRequired, "Ignoring CMD SKY, Section :", "No key-name to SKY....",
     "No value to SKY....", false, false, false, true, false, kAnyValue, false, nullptr, nullptr, StripValue},
    {CmdKind::SetEnv, SETE, kRequired, kRequired, "Ignoring CMD SETE, Section :", "No key-name to SETE....",
     "No value to SETE....", false, false, false, true, false, kAnyValue, false, nullptr, nullptr, CopyToEnvironment},
    {CmdKind::AddKeyNumeric, ADN, kRequired, kAny, "Ignoring CMD ADN, Section :", "No key-name to ADD....", nullptr,
     true, true, false, true, true, kUpperAndNotDone, true, nullptr, nullptr, AddNumbered},
    {CmdKind::AddKey, ADD, kRequired, kAny, "Ignoring CMD ADD, Section :", "No key-name to ADD....", nullptr, true,
     true, false, true, false, kAnyValue, false, nullptr, nullptr, ChangeValue},
    {CmdKind::AddKeyAnyway, ADS, kRequired, kRequired, "Ignoring CMD ADS, Section :", "No key-name to ADS....",
     "No value-name to ADS....", true, true, false, true, false, kUpper, false, nullptr, kUpperValueTrace, ChangeValue},
    {CmdKind::AddKeyAnywayU, ADU, kRequired, kRequired, "Ignoring CMD ADU, Section :", "No key-name to ADU....",
     "No value-name to ADU....", true, true, false, true, false, kExact, false, kExactValueTrace, nullptr, ChangeValue},
};

constexpr bool RowsInKindOrder() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<size_t>(kRows[i].kind) != i) return false;
  }
  return std::size(kRows) == static_cast<size_t>(CmdKind::AddKeyAnywayU) + 1;
}
static_assert(RowsInKindOrder(), "one row for every kind of command, in the order of CmdKind");

bool Fits(PartRule rule, const std::string& part) {
  switch (rule) {
    case PartRule::kAny:
      return true;
    case PartRule::kEmpty:
      return part.empty();
    case PartRule::kGiven:
    case PartRule::kRequired:
      return !part.empty();
  }
  return false;
}

}  // namespace

const KindRow& RowOf(CmdKind kind) { return kRows[static_cast<size_t>(kind)]; }

const KindRow* KindFor(CmdCode code, const std::string& key, const std::string& value, const KindRow** missing) {
  *missing = nullptr;
  for (const KindRow& row : kRows) {
    if (row.code != code) continue;
    // A code with required parts stores one kind only.
    if ((row.key == kRequired && key.empty()) || (row.value == kRequired && value.empty())) {
      *missing = &row;
      return nullptr;
    }
    if (Fits(row.key, key) && Fits(row.value, value)) return &row;
  }
  return nullptr;
}

}  // namespace prask
