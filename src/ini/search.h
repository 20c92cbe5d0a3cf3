// How the INI pass finds the commands that act on a line. Two ways answer
// every question of the pass with the same commands, the same Acted and
// Number effects and the same messages below verbosity 9:
//
//  - the plain walk (search_walk.h), which walks the command list (or the
//    replace list) from its first node for every question, so its work grows
//    with lines times commands, and traces every step at level 9;
//  - the command index (search_index.h), built once after the CMD file is
//    read, which sorts the commands by section and key, so that a line costs
//    about the same whatever the number of commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "src/base/log.h"
#include "src/ini/command_kinds.h"
#include "src/ini/command_store.h"
#include "src/ini/key_actions.h"
#include "src/ini/pass.h"
#include "src/ini/writer.h"

namespace prask {

// The questions the pass asks about the stored commands. The pass tells the
// search which section it reads (EnterSection) and asks about that section.
// A search owns the commands it answers about, so they stay as they are
// while it lives; only their Acted and Number change as the pass goes.
class CommandSearch {
 public:
  explicit CommandSearch(CommandSet commands) : commands_(std::move(commands)) {}
  virtual ~CommandSearch() = default;
  CommandSearch(const CommandSearch&) = delete;
  CommandSearch& operator=(const CommandSearch&) = delete;

  // The commands, with Acted and Number as the pass has left them so far.
  const CommandSet& commands() const { return commands_; }

  // The pass reads the section `section` now: upper-cased, brackets
  // included, empty before the first header.
  virtual void EnterSection(const std::string& section) = 0;

  // `line` right-trimmed and with the replacements of its scope applied, as
  // ReplaceLine does it (with its level-9 trace). A line no replacement
  // changed is viewed where it stands; a changed one is kept by the search
  // until the next call. `held_end`, when not null, is where the bytes end
  // that stand unchanged after the line until ViewsEnd (RawLine::held_end):
  // the search may look ahead into them for the lines that follow.
  virtual std::string_view ReplaceLine(const Logger& log, std::string_view line, const char* held_end = nullptr) = 0;

  // The bytes after the lines given to ReplaceLine may change from now on.
  virtual void ViewsEnd() {}

  // What commands may do to the lines of the current section that are no
  // header, live or commented: whether a replacement may change them
  // (ReplaceLine is then more than a right trim), and whether a command may
  // decide a key line (HandleKeyLine then more than kKept). A search that
  // traces every line says yes to both.
  struct SectionReach {
    bool replaces = true;
    bool decides_key_lines = true;
    // Whether a command may uncomment a commented key line of it
    // (UncommentsKeyLine then more than false).
    bool uncomments = true;
    // Whether some command or replacement names the section: when none
    // does, its end (FlushSection) does nothing, and nothing is pending.
    bool named = true;
  };
  virtual SectionReach Reach() = 0;

  // For the lines of the current section from `from` (a line start) on,
  // with `held_end` as for ReplaceLine: the first place at or after `from`
  // where a line may hold a text of a replacement that reaches them, or
  // `held_end` when none does before it. A search that cannot tell returns
  // `from`.
  virtual const char* ReplaceFreeUntil(const char* from, const char* /*held_end*/) { return from; }

  // True when a command or a replacement may name the section of the header
  // `header` (as written, brackets included), as EnterSection would find it.
  // A search that traces every line says yes.
  virtual bool NamesSection(std::string_view /*header*/) { return true; }

  // The first section command (DeleteSection or CommentSection), newest
  // first, of the current section, whether done or not; null when none.
  virtual const CmdNode* SectionCommand() = 0;

  // True when a pending command wants the commented header of the current
  // section back to life: an uncomment command or one that adds to it.
  virtual bool RevivesSection() = 0;

  // True when a pending uncomment command of the current section names the
  // commented key line `line` (";key=value").
  virtual bool UncommentsKeyLine(std::string_view line) = 0;

  // True when the end of the current section would write additions now:
  // a pending adding command names it.
  virtual bool HasPendingAdditions() = 0;

  // Handles the key line `line` of the current section (HandleKeyLine):
  // the line's fate, with its new text in *changed for kChanged.
  virtual LineFate HandleKeyLine(const Logger& log, const KeyLine& line, std::string* changed) = 0;

  // FlushSection over the whole list for the current section, whose lines
  // met `fate`.
  virtual void FlushSection(const Logger& log, IniWriter& out, SectionFate fate) = 0;

  // The new sections at the end of the input (WriteNewSections). Every
  // adding command is done afterwards.
  virtual void WriteNewSections(const Logger& log, IniWriter& out, PassState& state) = 0;

 protected:
  CommandSet commands_;
};

// Which search a pass uses.
enum class SearchKind {
  kPlainWalk,
  kIndex,
};

// The search a run at `verbosity` uses: the plain walk at 9, where every
// step of the key-line search is traced, the index below it.
SearchKind SearchFor(int verbosity);

// The search `kind` over `commands`.
std::unique_ptr<CommandSearch> MakeCommandSearch(SearchKind kind, CommandSet commands);

}  // namespace prask
