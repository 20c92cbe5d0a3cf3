/*
 * Runs the INI edit on text for tests, in two ways. Edit goes through real files: it fills a
 * scratch folder, makes it the current directory, calls RunIniEdit and gathers the new bytes and
 * messages. PassIni skips the files: it parses the command lines itself and runs IniPass from a
 * string reader into a StringOutput.
 */
#include "tests/testing/ini_edit.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/text_lines.h"
#include "tests/testing/text_lines.h"
#include "src/ini/cmd_parser.h"
#include "src/ini/edit.h"
#include "src/ini/pass.h"
#include "src/ini/search.h"
#include "src/ini/writer.h"
#include "src/ini/command_store.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

// Makes `dir` the current directory for its lifetime.
class ScopedChdir {
 public:
  // The old directory is read before the body changes it, and it is what the destructor returns
  // to.
  explicit ScopedChdir(const std::string& dir) : previous_(std::filesystem::current_path()) {
    std::error_code error;
    std::filesystem::current_path(dir, error);
    if (error) throw std::runtime_error("chdir failed: " + dir);
  }
  ~ScopedChdir() {
    std::error_code error;
    std::filesystem::current_path(previous_, error);
    // Going on in the wrong directory would affect whatever runs next in this process, so it ends
    // here.
    if (error) std::abort();
  }

 private:
  std::filesystem::path previous_;
};

EditOutcome Edit(const std::string* ini_text, const std::string& cmd_text, const RunOptions& options) {
  std::unique_ptr<TestPlatform> own_platform;
  // The cast gives null when the installed console is not a FakeConsole; Edit then installs a
  // platform of its own until it returns.
  auto* console = dynamic_cast<FakeConsole*>(Sys().console);
  if (console == nullptr) {
    own_platform = std::make_unique<TestPlatform>();
    console = &own_platform->console;
  }
  ScratchDir dir;
  // A file of LF line ends would keep them; the tests read what the
  // commands do in the CR LF that every other file gets.
  if (ini_text != nullptr) {
    dir.Write(kEditIniName, ini_text->find('\r') == std::string::npos ? Crlf(*ini_text) : *ini_text);
  }
  dir.Write(kEditCmdName, cmd_text);
  // The console may hold text of earlier runs: with 40 bytes there now, the messages start at
  // offset 40.
  size_t messages_start = console->err.size();
  {
    // At the end of this block the sink goes first, then the old directory comes back, all before
    // the results are read and the scratch folder is removed.
    ScopedChdir in_dir(dir.path());
    LogSink sink;
    RunIniEdit(options, Logger(sink, options.Verbose), kEditIniName, kEditCmdName);
  }
  EditOutcome outcome;
  outcome.ini_exists = dir.Exists(kEditIniName);
  outcome.ini = outcome.ini_exists ? dir.Read(kEditIniName) : "";
  outcome.messages = console->err.substr(messages_start);
  return outcome;
}

}  // namespace

EditOutcome EditIni(const std::string& ini_text, const std::string& cmd_text, RunOptions options) {
  return Edit(&ini_text, cmd_text, options);
}

EditOutcome EditMissingIni(const std::string& cmd_text, RunOptions options) { return Edit(nullptr, cmd_text, options); }

std::string Crlf(std::string_view lf_text) {
  std::string text;
  for (char c : lf_text) {
    // A CR already in front of the LF is not noticed, so CR LF would become CR CR LF; Edit
    // therefore converts only text without a CR.
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

Status StringOutput::Write(std::string_view bytes) {
  if (!status_.ok) return status_;
  // A refused write adds nothing: with fail_after 10 and 8 bytes held, 2 more fit, but 3 fail and
  // leave the 8.
  if (fail_after >= 0 && data.size() + bytes.size() > static_cast<size_t>(fail_after)) {
    status_ = Status::Error("No space left on device");
    return status_;
  }
  data.append(bytes);
  return status_;
}

std::string PassIni(const std::string* ini_text, const std::string& cmd_text, const RunOptions& options) {
  LogSink sink;
  const Logger log(sink, options.Verbose);
  CommandSet commands;
  for (const std::string& line : SplitTextLines(cmd_text)) {
    if (line.empty() || line[0] == ';') continue;
    ParseCmdLine(log, line, &commands);
  }
  std::unique_ptr<LineReader> reader;
  // Without old text the reader stays null, which is how IniPass is told that there is no old
  // content.
  if (ini_text != nullptr) reader = MakeStringLineReader(*ini_text);
  StringOutput out;
  std::unique_ptr<CommandSearch> search = MakeCommandSearch(SearchFor(options.Verbose), std::move(commands));
  IniPass(log, *search, reader.get(), out, kCrLf, options.KeepLayout);
  return out.data;
}

std::string PassIni(const std::string& ini_text, const std::string& cmd_text, const RunOptions& options) {
  return PassIni(&ini_text, cmd_text, options);
}

}  // namespace prask
