#include "src/ini/command_kinds.h"

#include <iterator>
#include <string>
#include <utility>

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

LineFate DeleteLine(const Logger& log, CmdNode&, const KeyLineParts&, const KeyLine& line, NumberKeeper&,
                    std::string*) {
  log.Msg(9, kDeletingTrace, line.text);
  return LineFate::kDropped;
}

// ";" before the line as it stands.
LineFate CommentLine(const Logger&, CmdNode&, const KeyLineParts&, const KeyLine& line, NumberKeeper&,
                     std::string* changed) {
  changed->assign(";").append(line.text).append(line.tail);
  return LineFate::kChanged;
}

// An uncomment command on a line that is no comment: nothing to do.
LineFate KeepLine(const Logger&, CmdNode&, const KeyLineParts&, const KeyLine&, NumberKeeper&, std::string*) {
  return LineFate::kKept;
}

// kChanged with `text`, unless it is the line as it is written anyway.
LineFate ChangedTo(std::string text, const KeyLine& line, std::string* changed) {
  const bool same = text.size() == line.text.size() + line.tail.size() &&
                    text.compare(0, line.text.size(), line.text) == 0 &&
                    text.compare(line.text.size(), std::string::npos, line.tail) == 0;
  if (same) return LineFate::kKept;
  *changed = std::move(text);
  return LineFate::kChanged;
}

LineFate AppendValue(const Logger& log, CmdNode& node, const KeyLineParts& parts, const KeyLine& line, NumberKeeper&,
                     std::string* changed) {
  return ChangedTo(AppendToListAction(log, &node, line, parts.ActVal), line, changed);
}

LineFate PrependValue(const Logger& log, CmdNode& node, const KeyLineParts& parts, const KeyLine& line, NumberKeeper&,
                      std::string* changed) {
  return ChangedTo(PrependToListAction(log, &node, line, parts.ActVal), line, changed);
}

LineFate RemoveValue(const Logger& log, CmdNode& node, const KeyLineParts& parts, const KeyLine& line, NumberKeeper&,
                     std::string* changed) {
  return ChangedTo(RemoveFromListAction(log, &node, line, parts.ActVal), line, changed);
}

// The value is in the family already: the line stays.
LineFate AddNumbered(const Logger& log, CmdNode& node, const KeyLineParts& parts, const KeyLine& line,
                     NumberKeeper& numbers, std::string*) {
  AddKeyNumericAction(log, &node, line.text, parts.ActKey, numbers);
  return LineFate::kKept;
}

// Copies the line's value into the environment variable the command names;
// the line stays as it is.
LineFate CopyToEnvironment(const Logger& log, CmdNode& node, const KeyLineParts& parts, const KeyLine&, NumberKeeper&,
                           std::string*) {
  if (Sys().env->Set(node.Value, parts.ActVal)) {
    log.Msg(5, kEnvSet, node.Value);
  } else {
    log.Msg(3, kEnvNotSet, node.Value);
  }
  node.Acted = true;
  return LineFate::kKept;
}

// An existing key gets the command's value, unless the command had ? in
// front. In the normal form the line is rebuilt from its key, so blanks
// around "=" go; keeping the layout, only the value changes.
LineFate ChangeValue(const Logger& log, CmdNode& node, const KeyLineParts& parts, const KeyLine& line, NumberKeeper&,
                     std::string* changed) {
  log.Msg(9, kAddKeyTrace, line.text);
  const char* label = node.OverwriteExisting ? kReplacingLabel : kNotReplacingLabel;
  if (log.Shows(9)) {
    log.Msg(9, label + parts.ActKey + "=" + parts.ActVal + kReplacingLabelEnd, node.Value);
  }
  node.Acted = true;
  const std::string& value = node.OverwriteExisting ? node.Value : parts.ActVal;
  if (line.keep_layout) {
    if (!node.OverwriteExisting) return LineFate::kKept;
    return ChangedTo(WithValue(line, value), line, changed);
  }
  return ChangedTo(parts.ActKey + "=" + value, line, changed);
}

// An uncomment-section command is chosen only by a line with an empty key
// ("=x"); the program has no sound way on from there.
[[noreturn]] LineFate InternalError(const Logger& log, CmdNode&, const KeyLineParts&, const KeyLine&, NumberKeeper&,
                                    std::string*) {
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

constexpr KindRow Kind(CmdKind kind) {
  KindRow row;
  row.kind = kind;
  return row;
}

// One row a kind, in the order of CmdKind.
constexpr KindRow kRows[] = {
    Kind(CmdKind::DeleteSection).StoredBy(CmdCode::kDelete, kEmpty, kAny).Fate(SectionFate::kDelete),
    Kind(CmdKind::DeleteKey).StoredBy(CmdCode::kDelete, kGiven, kEmpty).RemovesLiveKey().KeyLine(kAnyValue, DeleteLine),
    Kind(CmdKind::DeleteKeyValue)
        .StoredBy(CmdCode::kDelete, kGiven, kGiven)
        .RemovesLiveKey()
        .KeyLine(kUpper, DeleteLine)
        .Traces(nullptr, kUpperValueTrace),
    Kind(CmdKind::DeleteNumberedKeyValue)
        .StoredBy(CmdCode::kDeleteNumbered, kAny, kGiven)
        .RemovesLiveKey()
        .KeyLine(kUpper, DeleteLine)
        .Family()
        .Traces(nullptr, kDeleteNumTrace),
    Kind(CmdKind::DeleteNumberedKey)
        .StoredBy(CmdCode::kDeleteNumbered, kAny, kEmpty)
        .RemovesLiveKey()
        .KeyLine(kAnyValue, DeleteLine)
        .Family(),
    Kind(CmdKind::DeleteKeyValueExact)
        .StoredBy(CmdCode::kDeleteExact, kRequired, kRequired)
        .Ignoring("Ignoring CMD DEU, Section :", "No key-name to DEU....", "No value to DEU....")
        .RemovesLiveKey()
        .KeyLine(kExact, DeleteLine)
        .Traces(kExactValueTrace, nullptr),
    Kind(CmdKind::CommentSection).StoredBy(CmdCode::kComment, kEmpty, kAny).Fate(SectionFate::kComment),
    Kind(CmdKind::CommentKey)
        .StoredBy(CmdCode::kComment, kGiven, kEmpty)
        .RemovesLiveKey()
        .KeyLine(kAnyValue, CommentLine),
    Kind(CmdKind::CommentKeyValue)
        .StoredBy(CmdCode::kComment, kGiven, kGiven)
        .RemovesLiveKey()
        .KeyLine(kUpper, CommentLine)
        .Traces(nullptr, kUpperValueTrace),
    // Chosen by a live key line only when the line has an empty key: see
    // InternalError.
    Kind(CmdKind::UncommentSection)
        .StoredBy(CmdCode::kUncomment, kEmpty, kAny)
        .Uncomments(Uncommenting::kAnyLine)
        .RevivesHeader()
        .KeyLine(kAnyValue, InternalError),
    Kind(CmdKind::UncommentKey)
        .StoredBy(CmdCode::kUncomment, kGiven, kEmpty)
        .Uncomments(Uncommenting::kKey)
        .RevivesHeader()
        .KeyLine(kAnyValue, KeepLine),
    Kind(CmdKind::UncommentKeyValue)
        .StoredBy(CmdCode::kUncomment, kGiven, kGiven)
        .Uncomments(Uncommenting::kKeyValue)
        .RevivesHeader()
        .KeyLine(kUpper, KeepLine)
        .Traces(nullptr, kUncommentValTrace),
    Kind(CmdKind::AppendToList)
        .StoredBy(CmdCode::kAppendToList, kRequired, kRequired)
        .Ignoring("Ignoring CMD MKY, Section :", "No key-name to MKY....", "No value to MKY....")
        .Adds()
        .RevivesHeader()
        .KeyLine(kAnyValue, AppendValue),
    Kind(CmdKind::PrependToList)
        .StoredBy(CmdCode::kPrependToList, kRequired, kRequired)
        .Ignoring("Ignoring CMD MKF, Section :", "No key-name to MKF....", "No value to MKF....")
        .Adds()
        .RevivesHeader()
        .KeyLine(kAnyValue, PrependValue),
    Kind(CmdKind::RemoveFromList)
        .StoredBy(CmdCode::kRemoveFromList, kRequired, kRequired)
        .Ignoring("Ignoring CMD SKY, Section :", "No key-name to SKY....", "No value to SKY....")
        .KeyLine(kAnyValue, RemoveValue),
    Kind(CmdKind::SetEnv)
        .StoredBy(CmdCode::kCopyToEnvironment, kRequired, kRequired)
        .Ignoring("Ignoring CMD SETE, Section :", "No key-name to SETE....", "No value to SETE....")
        .KeyLine(kAnyValue, CopyToEnvironment),
    Kind(CmdKind::AddKeyNumeric)
        .StoredBy(CmdCode::kAddNumbered, kRequired, kAny)
        .Ignoring("Ignoring CMD ADN, Section :", "No key-name to ADD....", nullptr)
        .Adds()
        .RevivesHeader()
        .KeyLine(ValueTest::kUpperAndNotActed, AddNumbered)
        .Family()
        .Numbered(),
    Kind(CmdKind::AddKey)
        .StoredBy(CmdCode::kSet, kRequired, kAny)
        .Ignoring("Ignoring CMD ADD, Section :", "No key-name to ADD....", nullptr)
        .Adds()
        .RevivesHeader()
        .KeyLine(kAnyValue, ChangeValue),
    Kind(CmdKind::AddKeyAnyway)
        .StoredBy(CmdCode::kAddAnyway, kRequired, kRequired)
        .Ignoring("Ignoring CMD ADS, Section :", "No key-name to ADS....", "No value-name to ADS....")
        .Adds()
        .RevivesHeader()
        .KeyLine(kUpper, ChangeValue)
        .Traces(nullptr, kUpperValueTrace),
    Kind(CmdKind::AddKeyAnywayExact)
        .StoredBy(CmdCode::kAddAnywayExact, kRequired, kRequired)
        .Ignoring("Ignoring CMD ADU, Section :", "No key-name to ADU....", "No value-name to ADU....")
        .Adds()
        .RevivesHeader()
        .KeyLine(kExact, ChangeValue)
        .Traces(kExactValueTrace, nullptr),
};

constexpr bool RowsInKindOrder() {
  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<size_t>(kRows[i].kind) != i) return false;
  }
  return std::size(kRows) == static_cast<size_t>(CmdKind::AddKeyAnywayExact) + 1;
}
static_assert(RowsInKindOrder(), "one row for every kind of command, in the order of CmdKind");

// kGiven and kRequired accept the same parts. They differ in KindFor, where an empty required part
// ends the search with a report and an empty given part only moves it on to the next row.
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
  // Reached only by a rule that no case names; it fits nothing.
  return false;
}

}  // namespace

// There is no range check, so kind must be a real CmdKind value. The row is static data, and the
// reference stays good for the whole run.
const KindRow& RowOf(CmdKind kind) { return kRows[static_cast<size_t>(kind)]; }

// Tries the rows of the code in table order. DEL with the key k and no value passes over
// DeleteSection, which wants an empty key, and gives DeleteKey; with a value it gives
// DeleteKeyVal. A null result has two meanings: with *missing set, a required part was empty and
// that row holds the texts to report; with *missing null, no row suits the code.
const KindRow* KindFor(CmdCode code, const std::string& key, const std::string& value, const KindRow** missing) {
  *missing = nullptr;
  for (const KindRow& row : kRows) {
    if (row.code != code) continue;
    // A code with required parts stores one kind only.
    if ((row.key == kRequired && key.empty()) || (row.value == kRequired && value.empty())) {
      *missing = &row;
      return nullptr;
    }
    // Rows with the same code exclude one another by their key and value rules, so at most one of
    // them fits.
    if (Fits(row.key, key) && Fits(row.value, value)) return &row;
  }
  // The rows of each code in the table cover all mixes of empty and given parts, so only a code
  // without a row gets here.
  return nullptr;
}

}  // namespace prask
