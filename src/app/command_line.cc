#include "src/app/command_line.h"

#include <memory>
#include <new>

#include "platform/platform.h"
#include "src/progman/gri_to_grp.h"
#include "src/progman/grp_to_gri.h"
#include "src/app/icm_batch.h"
#include "src/app/long_options.h"
#include "src/ini/cmd_reader.h"
#include "src/ini/edit.h"
#include "src/base/text.h"
#include "src/base/exit.h"
#include "src/app/get_value.h"
#include "src/app/grp_edit.h"
#include "src/app/help.h"
#include "src/app/preview.h"
#include "src/base/log.h"
#include "src/base/rewrite_messages.h"

namespace prask {
namespace {

constexpr const char kInvalidOption[] = "Invalid Option <";
constexpr const char kInvalidVerbose[] = "Invalid Verbosemode <";
constexpr const char kFound[] = "> found\n";
constexpr const char kLogNoEquals[] = "-L option found with no = sign";
constexpr const char kLogNoName[] = "-L option with no filename found";

constexpr const char kOutOfMemory[] = "Out of memory\n";

constexpr const char kWrongIcm[] = "Wrong number of parameters for ICM-file";
constexpr const char kWrongGrpCmd[] = "Wrong number of parameters for GRP-CMD-file";
constexpr const char kWrongDecompile[] = "Wrong number of parameters for Decompile-GRP-file";
constexpr const char kWrongIni[] = "Wrong number of parameters for INI-file";

// Sets the flag of the long option `arg`; false when `arg` is none.
bool ReadLongOption(const std::string& arg, RunOptions* options) {
  bool* flag = arg == kGetOption     ? &options->Get
               : arg == kCheckOption ? &options->Check
               : arg == kDiffOption  ? &options->Diff
                                     : nullptr;
  if (flag == nullptr) return false;
  *flag = true;
  return true;
}

void ReadOption(const std::string& arg, LogSink& sink, RunOptions* options) {
  Console& console = *Sys().console;
  switch (ReadOptionWord(arg, options)) {
    case OptionRead::kRead:
      return;
    case OptionRead::kBadVerbosity:
      console.Err(kInvalidVerbose + arg + kFound);
      return;
    case OptionRead::kOther:
      break;
  }
  if (arg.size() < 2) {
    console.Err(std::string(kInvalidOption) + kFound);
    return;
  }
  switch (UpperChar(arg[1])) {
    case '!':
      options->NoBanner = true;
      break;
    case 'L': {
      options->LogToFile = true;
      // Both messages are tested against the verbosity read so far.
      if (arg.size() < 3 || arg[2] != '=') Logger(sink, options->Verbose).Warn(1, kLogNoEquals);
      std::string name = arg.size() > 3 ? arg.substr(3) : std::string();
      if (name.empty()) {
        Logger(sink, options->Verbose).Warn(1, kLogNoName);
      } else {
        // A log that a link in a shared folder would lead elsewhere is not
        // written; the run goes on, its messages on standard error, and
        // fails.
        const Status opened = sink.Open(name);
        if (opened.failure == Failure::kLinkNotFollowed) {
          SayRefusal(Logger(sink, options->Verbose), opened.failure, name, opened.error);
          options->LogRefused = true;
        }
      }
      break;
    }
    default:
      console.Err(kInvalidOption + std::string(1, arg[1]) + kFound);
      break;
  }
}

}  // namespace

void FileNames::Add(const std::string& name) {
  if (count < 2) names[count] = name;
  ++count;
}

void ReadArguments(const std::vector<std::string>& args, LogSink& sink, RunOptions* options, FileNames* names) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == kCmdOption && i + 1 < args.size()) {
      options->CmdLines.push_back(args[++i]);
      continue;
    }
    if (ReadLongOption(arg, options) || ReadKeepLayoutOption(arg, options)) continue;
    if (IsOptionWord(arg)) {
      ReadOption(arg, sink, options);
    } else {
      names->Add(arg);
    }
  }
  SettleIcmOrCompile(names->count, options);
}

bool RunMode(const RunOptions& options, const Logger& log, const FileNames& names, int open_icm_files) {
  const std::string& first = names.names[0];
  const std::string& second = names.names[1];
  if (options.IcmMode) {
    if (names.count == 1) return RunIcmFile(options, log, first, open_icm_files);
    log.Msg(1, kWrongIcm);
    return false;
  }
  // With --cmd the CMD lines stand on the command line: an edit takes the
  // file to edit alone.
  const bool cmd_given = !options.CmdLines.empty();
  const int edit_names = cmd_given ? 1 : 2;
  const std::string& cmd = cmd_given ? std::string(kCommandLineCmdName) : second;
  if (options.GrpCmdMode) {
    if (names.count == edit_names) return RunGrpCmd(options, log, first, cmd, /*traces=*/open_icm_files == 0);
    log.Msg(1, kWrongGrpCmd);
    return false;
  }
  if (options.CompileMode) {
    // A GRP edit of the same group file writes back what it read before;
    // a compile in its middle would be undone, so it waits its turn.
    std::unique_ptr<FileLock> lock;
    Sys().fs->LockForEdit(
        first, [&](const std::string& folder) { SayWaiting(log, folder); }, &lock);
    return CompileGri(options, log, first, second);
  }
  if (options.DecompileMode) {
    if (names.count == 2) return DecompileGrp(options, log, first, second);
    log.Msg(1, kWrongDecompile);
    return false;
  }
  if (names.count == edit_names) {
    const IniEditResult result = RunIniEdit(options, log, first, cmd);
    return result == IniEditResult::kEdited || result == IniEditResult::kNoCommands;
  }
  log.Msg(1, kWrongIni);
  return false;
}

int RunCommandLine(const std::vector<std::string>& args) {
  // Both answer at once, whatever else the command line holds: no option is
  // read, no log file opened.
  if (HasLongOption(args, kVersionOption)) {
    Sys().console->Out(BannerLine() + "\n");
    Sys().console->FlushOut();
    return kExitDone;
  }
  if (HasLongOption(args, kHelpOption)) {
    ShowUsage();
    return kExitDone;
  }
  // A mistyped long option ends the run before anything is read or written.
  if (RefuseBadLongOptions(args, *Sys().console)) return kExitNotDone;
  LogSink sink;
  // A run that fails says why, whatever its verbosity.
  FailureScope failure(sink);
  int status = kExitDone;
  try {
    RunOptions options;
    FileNames names;
    ReadArguments(args, sink, &options, &names);
    if (options.Help) {
      ShowHelp();
    } else if (options.Get) {
      // The value alone: no banner, so that it can be read into a variable.
      status = RunGet(Logger(sink, options.Verbose), names.count, names.names[0], names.names[1]);
    } else {
      if (!options.NoBanner) ShowBanner();
      if (args.empty()) {
        ShowUsageHint();
        status = kExitNotDone;
      } else {
        status = RunPreviewed(options, [&]() -> int {
          // A run that ends early still shows what it changed so far.
          try {
            return RunMode(options, Logger(sink, options.Verbose), names, /*open_icm_files=*/0) ? kExitDone
                                                                                                : kExitNotDone;
          } catch (const ProgramEnd& end) {
            return end.status;
          }
        });
        // The run did what it was asked but for its log.
        if (options.LogRefused && status == kExitDone) status = kExitNotDone;
      }
    }
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const std::bad_alloc&) {
    // Unwinding has discarded any unfinished replacement; the files stand
    // as they were.
    Sys().console->Err(kOutOfMemory);
    status = kExitOutOfMemory;
  }
  if (status == kExitNotDone) failure.Failed();
  Sys().console->FlushOut();
  sink.Close();
  return status;
}

int PraskMain(int argc, char** argv) { return RunCommandLine(ProgramArguments(argc, argv)); }

}  // namespace prask
