#include "src/conditions/expand.h"

#include <optional>

#include "platform/platform.h"
#include "src/base/log.h"

namespace prask {
namespace {

constexpr char kNotFound[] = "Environment Variable not found :";
constexpr char kUnevenSigns[] = "Uneven number of % signs found in:";
constexpr char kWrittenAsQuestionMark[] = "Not in the ANSI code page, written as ?: ";

}  // namespace

std::string ExpandEnv(const Logger& log, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    const size_t open = text.find('%', pos);
    if (open == std::string_view::npos) {
      out.append(text.substr(pos));
      return out;
    }
    out.append(text.substr(pos, open - pos));
    const size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) {
      log.Msg(3, kUnevenSigns, text);
      out.append(text.substr(open));
      return out;
    }
    pos = close + 1;
    const std::string name(text.substr(open + 1, close - open - 1));
    if (name.empty()) {
      out.push_back('%');
      continue;
    }
    // The value goes in as it is: a % inside it is not looked at again.
    std::optional<std::string> value = Sys().env->Get(name);
    if (value) {
      out.append(*value);
      if (Sys().env->LosesCharacters(name)) log.Msg(3, kWrittenAsQuestionMark, name);
    } else {
      log.Msg(3, kNotFound, name);
    }
  }
}

}  // namespace prask
