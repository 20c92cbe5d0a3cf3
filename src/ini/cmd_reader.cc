#include "src/ini/cmd_reader.h"

#include <memory>

#include "platform/platform.h"
#include "src/conditions/blocks.h"
#include "src/conditions/expand.h"
#include "src/ini/cmd_parser.h"
#include "src/ini/command_store.h"
#include "src/base/text.h"
#include "src/base/log.h"
#include "src/base/rewrite_messages.h"

namespace prask {
namespace {

constexpr char kCmdFile[] = "CMD-File  : ";
constexpr char kCantOpen[] = "Can't open CMD-File: ";
constexpr char kCantRead[] = "Can't read CMD-File: ";
constexpr char kLineTooLong[] = "Line too long, reading stopped: ";
constexpr char kProblem[] = "Problem: ";
constexpr char kIsComment[] = "Is comment";
constexpr char kIsIf[] = "Is IF";
constexpr char kIfReturns1[] = "IF returns 1";
constexpr char kIfReturns0[] = "IF returns 0";
constexpr char kNormalCommand[] = "Normal command";
constexpr char kElseNow0[] = "ELSE, now 0";
constexpr char kElseNow1[] = "ELSE, now 1";
constexpr char kEndifNow1[] = "ENDIF, now 1 again";

// The reader's words for the block lines.
const BlockTraces kBlockTraces = {
    /*condition=*/{kCmdFile, kIsIf},
    /*holds=*/{kCmdFile, kIfReturns1},
    /*fails=*/{kCmdFile, kIfReturns0},
    /*else_active=*/{kCmdFile, kElseNow1},
    /*else_skipping=*/{kCmdFile, kElseNow0},
    /*endif=*/{kCmdFile, kEndifNow1},
    /*command=*/{kCmdFile, kNormalCommand},
    /*skipped=*/{},
};

}  // namespace

std::optional<CommandSet> ReadCmdFile(const Logger& log, const std::string& name, bool* cut_short) {
  if (cut_short != nullptr) *cut_short = false;
  std::unique_ptr<LineReader> reader;
  const Status opened = Sys().fs->OpenLines(name, &reader);
  if (!opened.ok) {
    SayRefusal(log, opened.failure, name, opened.error);
    log.Msg(1, kCantOpen, name);
    return std::nullopt;
  }
  return ReadCmdLines(log, *reader, name, cut_short);
}

std::optional<CommandSet> ReadCmdLines(const Logger& log, LineReader& reader, const std::string& name,
                                       bool* cut_short) {
  if (cut_short != nullptr) *cut_short = false;
  CommandSet commands;
  BlockReader blocks(kBlockTraces);
  const auto parse = [&](const std::string& command) { ParseCmdLine(log, command, &commands); };
  reader.LimitLineLength(kMaxCmdLine);
  std::string raw;
  for (size_t number = 1;; ++number) {
    if (!reader.ReadLine(&raw)) {
      Status status = reader.status();
      if (!status.ok) {
        log.Msg(1, kCantRead, name);
        log.Msg(1, kProblem, status.error);
        return std::nullopt;
      }
      break;
    }
    // A line too long for the buffer ends the reading; the bytes after a
    // NUL are counted, as they fill the buffer too.
    if (reader.LineTooLong()) {
      log.Msg(1, kLineTooLong, name + ":" + std::to_string(number));
      if (cut_short != nullptr) *cut_short = true;
      break;
    }
    size_t nul = raw.find('\0');
    if (nul != std::string::npos) raw.resize(nul);
    log.Msg(5, kCmdFile, raw);
    // Every line is expanded, skipped ones too, so their messages show.
    std::string line = ltrim(ExpandEnv(log, raw));
    if (line.empty() || line[0] == ';') {
      log.Msg(9, kCmdFile, kIsComment);
      continue;
    }
    blocks.Line(log, line, parse);
  }
  log.Msg(5, kCmdFile, name);
  return commands;
}

}  // namespace prask
