// Value lists: >, / and < edit the list of values of a key in place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "src/ini/command_store.h"
#include "src/ini/key_actions.h"
#include "src/base/log.h"

namespace prask {

// The position (from 1) at which `element` starts as a whole element of
// `list` (elements separated by a comma or a blank), or 0. The comparison is
// exact; callers upper-case both sides. The scan resumes right after the
// character where a comparison failed, without going back to the next
// separator, so an element that follows one matching only a leading part of
// `element` (AB in A,AB), an element after two separators in a row (y in
// "x, y") and an element after a separator in the first place stay unseen.
// An empty element is never found.
size_t FindListValue(std::string_view list, std::string_view element);

// The AppendToList, PrependToList and RemoveFromList actions on the key line
// `line` with value `act_val` that chose `node`: each traces, marks the
// command as acted where it must and returns the one line to write (the line
// as it is written, Written, when the list stays as it is). Keeping the
// layout, the value gets the list the normal form would give it (WithValue),
// except that the prepended value goes in front of the old list itself,
// after the blanks that follow "=".
std::string AppendToListAction(const Logger& log, CmdNode* node, const KeyLine& line, const std::string& act_val);
std::string PrependToListAction(const Logger& log, CmdNode* node, const KeyLine& line, const std::string& act_val);
std::string RemoveFromListAction(const Logger& log, CmdNode* node, const KeyLine& line, const std::string& act_val);

}  // namespace prask
