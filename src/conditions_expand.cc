/*
 * Replaces %NAME% references in one pass over the characters, where each percent sign switches
 * between copying text and collecting a name. Unknown variables and an odd number of signs are
 * logged at level 3.
 */
#include "src/conditions_expand.h"

#include <optional>

#include "platform/platform.h"
#include "src/prask_log.h"

namespace prask {
namespace {

constexpr char kNotFound[] = "Environment Variable not found :";
constexpr char kUnevenSigns[] = "Uneven number of % signs found in:";

}  // namespace

std::string ExpandEnv(const RunOptions& options, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string name;
  bool in_name = false;
  for (char c : text) {
    if (c != '%') {
      (in_name ? name : out).push_back(c);
      continue;
    }
    if (!in_name) {
      in_name = true;
      name.clear();
      continue;
    }
    in_name = false;
    if (name.empty()) {
      out.push_back('%');
      continue;
    }
    // The value goes in as it is: a % inside it is not looked at again.
    std::optional<std::string> value = Sys().env->Get(name);
    if (value) {
      out.append(*value);
    } else {
      LogMsg(options.Verbose, 3, kNotFound, name);
    }
  }
  if (in_name) {
    LogMsg(options.Verbose, 3, kUnevenSigns, text);
    // The last sign opened a name that never closed, so the sign and the collected text are put
    // back: 50%x stays 50%x.
    out.push_back('%');
    out.append(name);
  }
  return out;
}

}  // namespace prask
