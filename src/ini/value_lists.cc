#include "src/ini/value_lists.h"

#include "src/base/text.h"
#include "src/base/log.h"

namespace prask {
namespace {

constexpr char kMergeKeyTrace[] = "Mergekey:";
constexpr char kMergeFKeyTrace[] = "Mergefkey:";
constexpr char kStripKeyTrace[] = "Strippekey :";

bool IsListSeparator(char c) { return c == ',' || c == ' '; }

// Characters `from` to `to` (from 1, both included) of `text`, clipped to
// the text; empty when the range is.
std::string_view Slice(std::string_view text, size_t from, size_t to) {
  if (from < 1) from = 1;
  if (to > text.size()) to = text.size();
  if (from > to) return {};
  return text.substr(from - 1, to - from + 1);
}

// Characters from position `from` (from 1) to the end of `text`.
std::string_view Tail(std::string_view text, size_t from) {
  if (from < 1) from = 1;
  if (from > text.size()) return {};
  return text.substr(from - 1);
}

}  // namespace

// The unseen elements are kept as they are: a "smarter" search would change
// which lines existing CMD files edit.
size_t FindListValue(std::string_view list, std::string_view element) {
  const size_t list_len = list.size();
  const size_t element_len = element.size();
  size_t i = 1;
  while (i <= list_len) {
    if (i == 1 || IsListSeparator(list[i - 1])) {
      if (i != 1) ++i;
      // A position past the end of either text equals nothing.
      if (i <= list_len && element_len > 0 && list[i - 1] == element[0]) {
        const size_t start = i;
        size_t j = 2;
        ++i;
        while (j <= element_len && i <= list_len && list[i - 1] == element[j - 1]) {
          ++i;
          ++j;
        }
        if (j > element_len) {
          if (i > list_len || IsListSeparator(list[i - 1])) return start;
        } else if (i > list_len) {
          return 0;
        }
      }
    }
    ++i;
  }
  return 0;
}

std::string AppendToListAction(const Logger& log, CmdNode* node, const KeyLine& line, const std::string& act_val) {
  log.Msg(9, kMergeKeyTrace, line.text);
  const std::string& value = node->Value;
  const bool leading_comma = !value.empty() && value.front() == ',';
  // The comma only separates; it is not part of the element looked for.
  const std::string looked_for = UpperCase(leading_comma ? std::string_view(value).substr(1) : value);
  node->Acted = true;
  if (FindListValue(UpperCase(act_val), looked_for) != 0) return Written(line);
  const std::string added = leading_comma && act_val.empty() ? " " + value : value;
  if (line.keep_layout) return WithValue(line, act_val + added);
  return std::string(line.text) + added;
}

std::string PrependToListAction(const Logger& log, CmdNode* node, const KeyLine& line, const std::string& act_val) {
  log.Msg(9, kMergeFKeyTrace, line.text);
  const std::string& value = node->Value;
  const bool trailing_comma = !value.empty() && value.back() == ',';
  const std::string_view bare = trailing_comma ? std::string_view(value).substr(0, value.size() - 1) : value;
  node->Acted = true;
  if (FindListValue(UpperCase(act_val), UpperCase(bare)) != 0) return Written(line);
  const bool alone = trailing_comma && act_val.empty();
  if (line.keep_layout) return WithValue(line, alone ? std::string(bare) : value + act_val);
  std::string result = node->Key + "=";
  if (alone) {
    result.append(bare);
  } else {
    result.append(value);
    // The old list follows as it stands in the line, blanks after its "="
    // included; a line without "=" has nothing there.
    const size_t equals = line.text.find('=');
    if (equals != std::string_view::npos) result.append(line.text.substr(equals + 1));
  }
  return result;
}

std::string RemoveFromListAction(const Logger& log, CmdNode* node, const KeyLine& line, const std::string& act_val) {
  log.Msg(9, kStripKeyTrace, line.text);
  const std::string& value = node->Value;
  // Acted stays as it is: the command strips every line it is chosen for.
  const size_t p = FindListValue(UpperCase(act_val), UpperCase(value));
  if (p == 0) return Written(line);
  // The separator in front of the element goes with it (the one after it
  // when the element comes first); the two characters before the element
  // are kept unless they are separators.
  std::string stripped;
  if (p >= 3) stripped.append(Slice(act_val, 1, p - 3));
  if (p >= 3 && !IsListSeparator(act_val[p - 3])) stripped.push_back(act_val[p - 3]);
  if (p >= 2 && !IsListSeparator(act_val[p - 2])) stripped.push_back(act_val[p - 2]);
  stripped.append(Tail(act_val, p == 1 ? value.size() + 2 : value.size() + p));
  if (line.keep_layout) return WithValue(line, stripped);
  return node->Key + "=" + stripped;
}

}  // namespace prask
