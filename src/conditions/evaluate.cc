#include "src/conditions/evaluate.h"

#include <optional>
#include <string>

#include "platform/platform.h"
#include "src/conditions/condition_word.h"
#include "src/conditions/file_tests.h"
#include "src/conditions/membership.h"
#include "src/base/text.h"
#include "src/base/log.h"

namespace prask {
namespace {

constexpr char kVideoOnlyDos[] = "IF VIDEO only supported with DOS";
constexpr char kMemberOfFound[] = "IF MEMBER OF found : ";
constexpr char kUnknownEnvOperator[] = "Unknown ENV operator : ";
constexpr char kNotImplemented[] = "---NOT IMPLEMENTED---IF";
constexpr char kFileExists[] = "File exists : ";
constexpr char kFileNotExists[] = "File not exists : ";
constexpr char kDirExists[] = "Directory exists : ";
constexpr char kDirNotExists[] = "Directory not exists : ";
constexpr char kEnvExists[] = "Environment var exists : ";
constexpr char kEnvNotExists[] = "Environment var not exists : ";
constexpr char kUnknownExist[] = "Unknown EXIST - Value : ";
constexpr char kUnknownNexist[] = "Unknown NEXIST - Value : ";
constexpr char kIfMemberFound[] = "IFMEMBER found : ";
constexpr char kIfNMemberFound[] = "IFNMEMBER found : ";
constexpr char kUnknownIfToken[] = "Unknown IF-Token :";
constexpr char kComparedAsQuestionMark[] = "Not in the ANSI code page, compared as ?: ";

// The variable's value, empty when it is not set.
std::string ValueOf(std::string_view name) { return Sys().env->Get(name).value_or(std::string()); }

// ValueOf for a comparison with a text, which a value that lost characters
// to the environment's code page fails: level 3 says why.
std::string ComparedValue(const Logger& log, std::string_view name) {
  std::string value = ValueOf(name);
  if (Sys().env->LosesCharacters(name)) log.Msg(3, kComparedAsQuestionMark, name);
  return value;
}

// IF EXIST / IF NEXIST with the upper-cased kind and operand.
bool EvalExist(const Logger& log, bool negate, const std::string& kind, const std::string& operand) {
  bool found;
  const char* found_label;
  const char* missing_label;
  if (kind == "FILE" || kind == "DIR") {
    // DIR does not look at the kind of entry: any existing path will do.
    found = PathExists(operand);
    found_label = kind == "FILE" ? kFileExists : kDirExists;
    missing_label = kind == "FILE" ? kFileNotExists : kDirNotExists;
  } else if (kind == "ENV") {
    found = !ValueOf(operand).empty();
    found_label = kEnvExists;
    missing_label = kEnvNotExists;
  } else {
    log.Msg(3, negate ? kUnknownNexist : kUnknownExist, kind);
    return false;
  }
  log.Msg(9, found ? found_label : missing_label, operand);
  return negate ? !found : found;
}

// The condition of an IF line; *pos stands after the IF.
bool EvalIfLine(const Logger& log, std::string_view line, size_t* pos) {
  std::string keyword = UpperCase(NextWord(line, pos));
  if (keyword == "VIDEO" || keyword == "MONITOR") {
    log.Msg(3, kVideoOnlyDos, "");
    return false;
  }
  if (keyword == "MEMBER") {
    NextWord(line, pos);  // the filler, written OF
    std::string group = UpperCase(NextConditionWord(line, pos));
    log.Msg(9, kMemberOfFound, group);
    return IsGroupMember(log, group);
  }
  if (keyword == "ENV") {
    std::string name = UpperCase(NextConditionWord(line, pos));
    std::string op = NextWord(line, pos);
    std::string text = UpperCase(NextConditionWord(line, pos));
    std::string op_upper = UpperCase(op);
    bool equal = UpperCase(ComparedValue(log, name)) == text;
    if (op_upper == "=" || op_upper == "==") return equal;
    if (op_upper == "!=" || op_upper == "<>") return !equal;
    log.Msg(3, kUnknownEnvOperator, op);
    return false;
  }
  if (keyword == "EXIST" || keyword == "NEXIST") {
    std::string kind = UpperCase(NextWord(line, pos));
    std::string operand = UpperCase(NextConditionWord(line, pos));
    return EvalExist(log, keyword == "NEXIST", kind, operand);
  }
  log.Warn(1, kNotImplemented, keyword);
  return false;
}

}  // namespace

bool EvalCondition(const Logger& log, std::string_view line, size_t* pos) {
  std::string first = UpperCase(NextWord(line, pos));
  if (first == "IF") return EvalIfLine(log, line, pos);

  // One-line prefixes: operands as written, *pos left on the command.
  if (first == "IFMEMBER" || first == "IFNMEMBER") {
    std::string group = NextConditionWord(line, pos);
    bool member_test = first == "IFMEMBER";
    log.Msg(9, member_test ? kIfMemberFound : kIfNMemberFound, group);
    bool member = IsGroupMember(log, group);
    return member_test ? member : !member;
  }
  if (first == "IFENV" || first == "IFNENV") {
    std::string name = NextConditionWord(line, pos);
    std::string text = NextConditionWord(line, pos);
    bool equal = UpperCase(ComparedValue(log, name)) == UpperCase(text);
    return first == "IFENV" ? equal : !equal;
  }
  if (first == "IFEXISTENV" || first == "IFNEXISTENV") {
    // Set counts, even with an empty value.
    bool set = Sys().env->Get(NextConditionWord(line, pos)).has_value();
    return first == "IFEXISTENV" ? set : !set;
  }
  if (first == "IFEXISTFILE" || first == "IFNEXISTFILE") {
    bool found = PathExists(NextConditionWord(line, pos));
    return first == "IFEXISTFILE" ? found : !found;
  }
  log.Msg(3, kUnknownIfToken, first);
  return false;
}

}  // namespace prask
