// Numbered keys: families such as Font1, Font2, Font3 treated as one name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "src/ini/command_store.h"
#include "src/base/log.h"

namespace prask {

// The number the trailing digits of `key` make (0 when there are none);
// a number that does not fit saturates at 2147483646. Traces
// "GetNum returns : " with the digits at level 9.
int32_t TracedKeyNumber(const Logger& log, std::string_view key);

// The number of `key` as TracedKeyNumber gives it, without the trace.
int32_t KeyNumber(std::string_view key);

// `key` upper-cased, without its trailing digits and then without trailing
// blanks and tabs. Traces "SNum returns :" at level 9.
std::string TracedFamilyName(const Logger& log, std::string_view key);

// `key` without its trailing digits and the blanks and tabs before them:
// what TracedFamilyName gives, before upper-casing (Font 12 gives Font).
std::string_view WithoutNumber(std::string_view key);

// The number a new member gets after `number`: number + 1, saturating at
// 2147483647 so that no count overflows.
int32_t NextKeyNumber(int32_t number);

// Raises Number to `n` on every pending AddKeyNumeric node of `commands` in
// `section` (compared upper-cased) whose Key equals `key` exactly.
void RaiseKeyNumber(CommandSet& commands, std::string_view section, std::string_view key, int32_t n);

// Counts the key line with key `act_key` in `section` (upper-cased) as a
// member for every pending AddKeyNumeric command of its family there, as
// RaiseKeyNumber with the line's number would for each of them. Meant for
// the key-line search once it has chosen a command: the search stops at the
// first command chosen, so older numbered commands of the family would not
// see that member (a newer +[S]Font2=x keeping Font2 would make ![S]Font=y
// write a second Font2). Sends no trace.
void CountFamilyMember(CommandSet& commands, std::string_view section, std::string_view act_key);

// Where the pass keeps the counts (Number) of the AddKeyNumeric commands.
// Every raise goes to the pending commands alone; a command that is done
// keeps its count. The plain keeper writes each raise into the nodes at once
// by walking the command list; the command index keeps raises per family and
// brings a node's Number up to date when the node is read or done, so a
// raise costs the same however many commands share the family.
class NumberKeeper {
 public:
  virtual ~NumberKeeper() = default;
  // RaiseKeyNumber(node.Section, node.Key, n).
  virtual void RaiseFamily(const CmdNode& node, int32_t n) = 0;
  // CountFamilyMember(section, act_key).
  virtual void CountMember(const std::string& section, std::string_view act_key) = 0;
  // Makes Number of the AddKeyNumeric `node` what the raises so far made it;
  // to be called before Number is read and before Acted is set.
  virtual void Settle(CmdNode& node) = 0;
};

// The keeper that walks the command list of `commands` (RaiseKeyNumber,
// CountFamilyMember), which must outlive it.
class PlainNumbers : public NumberKeeper {
 public:
  explicit PlainNumbers(CommandSet& commands) : commands_(commands) {}
  void RaiseFamily(const CmdNode& node, int32_t n) override;
  void CountMember(const std::string& section, std::string_view act_key) override;
  void Settle(CmdNode&) override {}

 private:
  CommandSet& commands_;
};

// The AddKeyNumeric action on the key line `line` (key `act_key`) that chose
// `node`: traces, sets Acted, raises the family's counts. Returns the line to
// write.
std::string AddKeyNumericAction(const Logger& log, CmdNode* node, std::string_view line, const std::string& act_key,
                                NumberKeeper& numbers);

}  // namespace prask
