/*
 * Sorts option words from file names and turns them into fields of RunOptions. IsOptionWord only
 * looks at the shape of a word, ReadOptionWord and ReadKeepLayoutOption apply it, and
 * SettleIcmOrCompile turns the batch mode that /c sets into compiling once two file names are
 * known.
 */
#include "src/base/options.h"

#include "platform/conventions.h"
#include "src/base/text.h"

namespace prask {
namespace {

bool SetOptionFlag(char letter, RunOptions* options) {
  switch (letter) {
    case '?':
    case 'H':
      options->Help = true;
      return true;
    case 'B':
      options->Backup = true;
      return true;
    case 'C':
      options->IcmMode = true;
      return true;
    case 'D':
      options->DecompileMode = true;
      return true;
    case 'G':
      options->GrpCmdMode = true;
      return true;
    case 'N':
      options->CreateIni = true;
      return true;
    case 'O':
      options->Overwrite = true;
      return true;
    case 'S':
      options->SwapHeader = true;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsOptionWord(std::string_view word) {
  if (word.empty() || (word[0] != '-' && word[0] != '/')) return false;
  // Where slash paths are names, "/etc/a.ini" is a file name and "/l=/tmp/a.log" an option, while
  // "/v" has no second slash and stays an option.
  if (kSlashPathsAreNames && word[0] == '/' && word.find('/', 1) != std::string_view::npos) {
    bool log_option = word.size() >= 3 && (word[1] == 'l' || word[1] == 'L') && word[2] == '=';
    return log_option;
  }
  return true;
}

OptionRead ReadOptionWord(std::string_view word, RunOptions* options) {
  // The first character is not checked here; a lone "-" or "/" has no letter.
  if (word.size() < 2) return OptionRead::kOther;
  const char letter = UpperChar(word[1]);
  if (SetOptionFlag(letter, options)) return OptionRead::kRead;
  if (letter != 'V') return OptionRead::kOther;
  options->Verbose = 1;
  if (word.size() > 2) {
    // "/v" gives 1, "/v3" and "/v35" both give 3, and "/vx" keeps the 1 set above.
    if (word[2] < '0' || word[2] > '9') return OptionRead::kBadVerbosity;
    options->Verbose = word[2] - '0';
  }
  return OptionRead::kRead;
}

bool ReadKeepLayoutOption(std::string_view word, RunOptions* options) {
  if (word != kKeepLayoutOption) return false;
  options->KeepLayout = true;
  return true;
}

void SettleIcmOrCompile(int file_names, RunOptions* options) {
  if (options->IcmMode && file_names == 2) {
    options->IcmMode = false;
    options->CompileMode = true;
  }
}

}  // namespace prask
