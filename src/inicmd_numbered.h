// Numbered keys: families such as Font1, Font2, Font3 treated as one name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "src/inicmd_store.h"
#include "src/prask_options.h"

namespace prask {

// The number the trailing digits of `key` make (0 when there are none);
// a number that does not fit saturates at 2147483646. Traces
// "GetNum returns : " with the digits at level 9.
int32_t GetNum(const RunOptions& options, std::string_view key);

// `key` upper-cased, without its trailing digits and then without trailing
// blanks and tabs. Traces "SNum returns :" at level 9.
std::string SNum(const RunOptions& options, std::string_view key);

// Raises Number to `n` on every pending AddKeyNumeric node of `section`
// (compared upper-cased) whose Key equals `key` exactly.
void RaiseKeyNumber(std::string_view section, std::string_view key, int32_t n);

// The AddKeyNumeric action on the key line `line` (key `act_key`) that chose
// `node`: traces, sets Done, raises the family's counts. Returns the line to
// write.
std::string AddKeyNumericAction(const RunOptions& options, CmdNode* node, const std::string& line,
                                const std::string& act_key);

}  // namespace prask
