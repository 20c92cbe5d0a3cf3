// Fuzzes the INI edit: a CMD file applied to an INI file.
//
// Input: one byte of options, then the CMD file, a 0x00 byte and the INI
// file (no 0x00 byte: all of it is the CMD file, and the INI file is empty).
//   bit 0     /n
//   bit 1     /b
//   bit 2     an old backup file exists
//   bit 3     there is no INI file
//   bits 4-7  the verbosity (10 to 15 count as 9, the trace with the dumps)
//
// Besides crashes, leaks and undefined behaviour, every run checks what an
// edit promises about the files it touches: an edit that ends the program
// or fails leaves the INI file as it was; one without commands touches
// nothing; a finished edit leaves the backup holding the old INI file with
// /b (or /n), and none without; and no other file is left behind. The
// commands then go through the pass in the normal form and keeping the
// layout, which must act alike: the same messages, Done and Number,
// environment and internal error. Below verbosity 9 each form runs once with
// the plain walk and once with the command index, which must write the same
// bytes as well. Keeping the layout, a pass without commands gives back the
// old bytes exactly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_platform.h"
#include "platform/text_lines.h"
#include "src/base/exit.h"
#include "src/ini/cmd_reader.h"
#include "src/ini/edit.h"
#include "src/ini/pass.h"
#include "src/ini/search.h"

namespace {

using prask::fuzz::Fail;

constexpr char kIni[] = "WIN.INI";
constexpr char kCmd[] = "EDIT.CMD";
constexpr char kBackup[] = "WIN.bak";
constexpr char kOldBackup[] = "[Old]\r\nbackup=1\r\n";

class MemoryOutput : public prask::OutputFile {
 public:
  prask::Status Write(std::string_view bytes) override {
    data.append(bytes);
    return prask::Status::Ok();
  }
  prask::Status Flush() override { return prask::Status::Ok(); }
  prask::Status Close() override { return prask::Status::Ok(); }

  std::string data;
};

// What one pass did.
struct PassOutcome {
  std::string out;
  std::string messages;
  int end_status = -1;                              // of an internal error; -1 when the pass ran to its end
  std::vector<std::pair<int32_t, int32_t>> counts;  // Done and Number, newest first
  std::vector<std::pair<std::string, std::string>> env;

  // The same commands acted alike, whatever the bytes written.
  bool ActedAlike(const PassOutcome& other) const {
    return messages == other.messages && end_status == other.end_status && counts == other.counts && env == other.env;
  }
  bool operator==(const PassOutcome& other) const { return out == other.out && ActedAlike(other); }
};

// One pass with `kind` over `commands` and the old lines `ini` (none when
// null), from the environment `env`, keeping the layout with `keep_layout`.
PassOutcome Pass(prask::fuzz::FuzzRun& run, const prask::RunOptions& options, prask::SearchKind kind,
                 const prask::CommandSet& commands, const std::string* ini,
                 const std::vector<std::pair<std::string, std::string>>& env, bool keep_layout) {
  run.env.entries() = env;
  run.console.err.clear();
  std::unique_ptr<prask::CommandSearch> search = prask::MakeCommandSearch(kind, commands);
  std::unique_ptr<prask::LineReader> reader;
  if (ini != nullptr) reader = prask::MakeStringLineReader(*ini);
  MemoryOutput out;
  PassOutcome outcome;
  try {
    prask::IniPass(prask::Logger(run.sink(), options.Verbose), *search, reader.get(), out, "\r\n", keep_layout);
  } catch (const prask::ProgramEnd& end) {
    outcome.end_status = end.status;
  }
  outcome.out = out.data;
  outcome.messages = run.console.err;
  // After an internal error nothing reads the counts, and the index does
  // not bring them up to date.
  if (outcome.end_status < 0) {
    for (const prask::CmdNode& node : search->commands().CommandList)
      outcome.counts.emplace_back(node.Acted, node.Number);
  }
  outcome.env = run.env.entries();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  std::vector<std::string> parts = prask::fuzz::SplitInput(data + 1, size - 1, 2);
  const std::string& cmd = parts[0];
  const std::string ini = parts.size() > 1 ? parts[1] : std::string();

  prask::RunOptions options;
  options.CreateIni = flags & 1;
  options.Backup = (flags >> 1) & 1;
  options.Verbose = flags >> 4 > 9 ? 9 : flags >> 4;
  const bool had_backup = (flags & 4) != 0;
  const bool had_ini = (flags & 8) == 0;

  prask::fuzz::FuzzRun run;
  run.Write(kCmd, cmd);
  if (had_ini) run.Write(kIni, ini);
  if (had_backup) run.Write(kBackup, kOldBackup);
  const std::optional<std::string> old_ini = run.Read(kIni);
  const std::optional<std::string> old_backup = run.Read(kBackup);
  const std::vector<std::pair<std::string, std::string>> old_env = run.env.entries();

  bool ended = false;
  prask::IniEditResult result = prask::IniEditResult::kFailed;
  try {
    result = prask::RunIniEdit(options, prask::Logger(run.sink(), options.Verbose), kIni, kCmd);
  } catch (const prask::ProgramEnd& end) {
    if (end.status != 4) Fail("an INI edit ended the program with a status other than 4");
    ended = true;
  }

  const std::optional<std::string> new_ini = run.Read(kIni);
  const std::optional<std::string> new_backup = run.Read(kBackup);
  const bool edited = result == prask::IniEditResult::kEdited || result == prask::IniEditResult::kEditedInPart;
  if (ended || !edited) {
    if (new_ini != old_ini) Fail("an INI edit that did not finish changed the INI file");
  }
  if (had_ini && old_ini->find('\0') < old_ini->find('\x1A') && new_backup != old_backup) {
    Fail("a binary INI file got a backup");
  }
  if (!ended && result == prask::IniEditResult::kNoCommands && new_backup != old_backup) {
    Fail("an INI edit without commands changed the backup file");
  }
  if (!ended && edited) {
    if (!new_ini) Fail("a finished INI edit left no INI file");
    if (!had_ini && !options.CreateIni) Fail("a missing INI file was edited without /n");
    if (had_ini && (options.Backup || options.CreateIni)) {
      if (new_backup != old_ini) Fail("the backup does not hold the old INI file");
    } else if (had_ini) {
      // A file under the backup name that was there before is not the
      // edit's; one the edit made is gone again.
      if (new_backup != old_backup) Fail("an INI edit without /b left a backup file or removed an older one");
    } else if (new_backup != old_backup) {
      Fail("an INI edit of a missing INI file changed the old backup");
    }
  }
  for (const std::string& name : run.Names()) {
    if (name != kIni && name != kCmd && name != kBackup) Fail("an INI edit left a stray file behind");
  }

  run.env.entries() = old_env;
  const std::optional<prask::CommandSet> commands =
      prask::ReadCmdFile(prask::Logger(run.sink(), options.Verbose), kCmd);
  if (commands) {
    const std::string* old_lines = had_ini && !options.CreateIni ? &ini : nullptr;
    const prask::SearchKind search = prask::SearchFor(options.Verbose);
    const PassOutcome normal = Pass(run, options, search, *commands, old_lines, old_env, /*keep_layout=*/false);
    const PassOutcome kept = Pass(run, options, search, *commands, old_lines, old_env, /*keep_layout=*/true);
    if (!normal.ActedAlike(kept)) Fail("keeping the layout, the commands acted otherwise than in the normal form");
    if (search == prask::SearchKind::kIndex) {
      for (bool keep_layout : {false, true}) {
        const PassOutcome walked =
            Pass(run, options, prask::SearchKind::kPlainWalk, *commands, old_lines, old_env, keep_layout);
        if (!(walked == (keep_layout ? kept : normal)))
          Fail("the command index and the plain walk gave different passes");
      }
    }
  }
  if (had_ini) {
    const PassOutcome untouched =
        Pass(run, options, prask::SearchKind::kIndex, prask::CommandSet(), &ini, old_env, /*keep_layout=*/true);
    if (untouched.out != ini) Fail("keeping the layout, a pass without commands changed the old bytes");
  }
  return 0;
}
