#include "src/app/get_value.h"

#include <memory>
#include <optional>

#include "platform/platform.h"
#include "src/base/exit.h"
#include "src/base/log.h"
#include "src/ini/lookup.h"

namespace prask {
namespace {

constexpr const char kGetUsage[] = "usage: prask --get FILE.INI [section]key\n";
constexpr const char kCantRead[] = "Can't read INI-File: ";
constexpr const char kProblem[] = "Problem: ";

}  // namespace

int RunGet(const Logger& log, int name_count, const std::string& ini, const std::string& key_text) {
  KeyName name;
  if (name_count != 2 || !ParseKeyName(key_text, &name)) {
    Sys().console->Err(kGetUsage);
    return kExitNotDone;
  }
  std::unique_ptr<LineReader> reader;
  Status status = Sys().fs->OpenLines(ini, &reader);
  std::optional<std::string> value;
  if (status.ok) status = LookupValue(*reader, name, &value);
  if (!status.ok) {
    log.Msg(1, kCantRead, ini);
    log.Msg(1, kProblem, status.error);
    return kExitNotDone;
  }
  if (!value) return kExitNotFound;
  Console& console = *Sys().console;
  console.Out(*value);
  console.Out("\n");
  console.FlushOut();
  return kExitDone;
}

}  // namespace prask
