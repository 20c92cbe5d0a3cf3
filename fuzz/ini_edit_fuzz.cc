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
// /b (or /n), and none without; and no other file is left behind.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_platform.h"
#include "src/ini/edit.h"
#include "src/base/exit.h"

namespace {

using prask::fuzz::Fail;

constexpr char kIni[] = "WIN.INI";
constexpr char kCmd[] = "EDIT.CMD";
constexpr char kBackup[] = "WIN.bak";
constexpr char kOldBackup[] = "[Old]\r\nbackup=1\r\n";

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

  bool ended = false;
  prask::IniEditResult result = prask::IniEditResult::kFailed;
  try {
    result = prask::RunIniEdit(options, kIni, kCmd);
  } catch (const prask::ProgramEnd& end) {
    if (end.status != 4) Fail("an INI edit ended the program with a status other than 4");
    ended = true;
  }

  const std::optional<std::string> new_ini = run.Read(kIni);
  const std::optional<std::string> new_backup = run.Read(kBackup);
  if (ended || result != prask::IniEditResult::kEdited) {
    if (new_ini != old_ini) Fail("an INI edit that did not finish changed the INI file");
  }
  if (!ended && result == prask::IniEditResult::kNoCommands && new_backup != old_backup) {
    Fail("an INI edit without commands changed the backup file");
  }
  if (!ended && result == prask::IniEditResult::kEdited) {
    if (!new_ini) Fail("a finished INI edit left no INI file");
    if (!had_ini && options.CreateIni == 0) Fail("a missing INI file was edited without /n");
    if (had_ini && (options.Backup != 0 || options.CreateIni != 0)) {
      if (new_backup != old_ini) Fail("the backup does not hold the old INI file");
    } else if (had_ini) {
      if (new_backup) Fail("an INI edit without /b left a backup file");
    } else if (new_backup != old_backup) {
      Fail("an INI edit of a missing INI file changed the old backup");
    }
  }
  for (const std::string& name : run.Names()) {
    if (name != kIni && name != kCmd && name != kBackup) Fail("an INI edit left a stray file behind");
  }
  return 0;
}
