// One-line helpers for tests of the INI edit: text in, new INI text and
// messages out.
#pragma once

#include <string>

#include "platform/platform.h"
#include "src/base/options.h"

namespace prask {

struct EditOutcome {
  std::string ini;       // the INI file's bytes after the run ("" when it does not exist)
  std::string messages;  // what the run wrote to the standard error stream
  bool ini_exists;
};

// The names the edit helpers give their files, in a scratch folder that is
// the current directory during the run, so messages show these names alone.
inline constexpr const char* kEditIniName = "TEST.INI";
inline constexpr const char* kEditCmdName = "TEST.CMD";

// Writes `ini_text` (as Crlf gives it, when it holds no CR) and `cmd_text`
// as TEST.INI and TEST.CMD into a fresh
// scratch folder, runs RunIniEdit on them there and returns the new INI bytes
// and the captured messages. Uses the installed TestPlatform's console (only
// what this run writes is returned); installs a TestPlatform for the call when
// there is none.
EditOutcome EditIni(const std::string& ini_text, const std::string& cmd_text, RunOptions options = {});

// As EditIni, but no TEST.INI exists before the run.
EditOutcome EditMissingIni(const std::string& cmd_text, RunOptions options = {});

// `lf_text` with every LF turned into the CR LF that INI files are written with.
std::string Crlf(std::string_view lf_text);

// An OutputFile that collects what is written in memory. With `fail_after`
// set, the write that would take the total past that many bytes fails (and
// every later call with it), as a full disk would.
class StringOutput : public OutputFile {
 public:
  Status Write(std::string_view data) override;
  Status Flush() override { return status_; }
  Status Close() override { return status_; }

  std::string data;
  long fail_after = -1;

 private:
  Status status_;
};

// The pass alone, without files or the CMD reader: every line of `cmd_text`
// that is neither empty nor starts with ; goes to ParseCmdLine, then IniPass
// runs over `ini_text` (no old content when `ini_text` is null) with the
// search the verbosity picks, keeping the layout with KeepLayout (new lines
// end in CR LF), and the written bytes are returned. An installed
// TestPlatform is expected.
std::string PassIni(const std::string* ini_text, const std::string& cmd_text, const RunOptions& options = {});
std::string PassIni(const std::string& ini_text, const std::string& cmd_text, const RunOptions& options = {});

}  // namespace prask
