// The run options: one record for the run of the command line, and a copy
// for each line of an ICM batch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prask {

struct RunOptions {
  bool Help = false;           // /? or /h: show the help screens only
  bool NoBanner = false;       // /!: no banner line
  int32_t Verbose = 0;         // /v, /v0 to /v9: messages of level <= Verbose are shown
  bool CreateIni = false;      // /n: make the INI file from the adding commands, without reading it
  bool IcmMode = false;        // /c with one file name: run an ICM batch
  bool CompileMode = false;    // /c with two file names: compile GRI into GRP
  bool DecompileMode = false;  // /d: decompile GRP into GRI
  bool SwapHeader = false;     // /s: GRI sections named by command lines
  bool Overwrite = false;      // /o: a /c target that is no group file may be replaced
  bool Backup = false;         // /b: keep a backup file
  bool GrpCmdMode = false;     // /g: edit a GRP file with a CMD file
  bool LogToFile = false;      // /l was given
  bool LogRefused = false;     // the /l= file is a link prask does not follow: the run fails
  // Long options, read on the command line only.
  bool Check = false;  // --check: change no file, tell which would change
  bool Diff = false;   // --diff: a unified diff of each changed file
  bool Get = false;    // --get: print one value of an INI file
  // --cmd LINE, in the order given: the lines of the CMD file, which the
  // INI edit or GRP edit then reads instead of a file.
  std::vector<std::string> CmdLines;
  // --keep-layout, also a word of ICM lines: an INI edit (and the GRI text of
  // a GRP edit) changes only the lines its commands change.
  bool KeepLayout = false;
};

// The long option that command lines and ICM lines both take.
inline constexpr char kKeepLayoutOption[] = "--keep-layout";

// True when `word` is kKeepLayoutOption, which is then set in *options.
bool ReadKeepLayoutOption(std::string_view word, RunOptions* options);

// The option reader that command lines and ICM lines share.

// True when `word` of a command line or ICM line is an option: it begins
// with "-" or "/", except that on POSIX "/" followed by a path with another
// "/" is an absolute file name (unless it is a log option, /l= or /L=).
bool IsOptionWord(std::string_view word);

// What ReadOptionWord made of an option word.
enum class OptionRead {
  kRead,          // a flag letter or a good /v
  kBadVerbosity,  // /v with a third character that is no digit: Verbose is 1
  kOther,         // another letter, or none: the caller's to read or refuse
};

// Applies the option word `word` to *options as far as both kinds of line
// agree: the flags ? H B C D G N O S in any case, and /v, which sets 1 alone
// and the digit after it when there is one (only the third character is
// read). The caller reports a bad verbosity in its own way.
OptionRead ReadOptionWord(std::string_view word, RunOptions* options);

// /c with two file names compiles a GRI file; with one it runs an ICM batch.
// Call once the names of the line (`file_names` of them) are read.
void SettleIcmOrCompile(int file_names, RunOptions* options);

}  // namespace prask
