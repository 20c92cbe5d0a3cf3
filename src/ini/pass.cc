#include "src/ini/pass.h"

#include <string>
#include <vector>

#include "src/base/log.h"
#include "src/base/text.h"
#include "src/ini/command_store.h"
#include "src/ini/key_actions.h"
#include "src/ini/kept_run.h"
#include "src/ini/search.h"
#include "src/ini/writer.h"

namespace prask {
namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kEndOfData = 0x1A;

constexpr const char* kCommentSectionTrace = "Commentsection: ";
constexpr const char* kDeleteSectionTrace = "Deletesection : ";
constexpr const char* kFirstSectionTrace = "End of Firstsection : ";
constexpr const char* kCommentLineTrace = "Commentline: ";

// *upper = `text` upper-cased, reusing its storage.
void UpperInto(std::string_view text, std::string* upper) {
  upper->resize(text.size());
  char* out = &(*upper)[0];
  for (size_t i = 0; i < text.size(); ++i) out[i] = UpperChar(text[i]);
}

// One old line: as it was read, and as the commands see it.
struct PassLine {
  RawLine raw;
  // What the commands see: right-trimmed, with the replacements applied
  // (and, keeping the layout, the blanks after it).
  KeyLine seen;
  // The blanks and tabs that stood after the text in the line as read.
  std::string_view tail;
  // No replacement changed the line: seen.text and tail are raw.text.
  bool as_read = true;
};

// `text` without its trailing blanks and tabs.
std::string_view RightTrimmed(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  return text.substr(0, end);
}

class Pass {
 public:
  Pass(const Logger& log, IniWriter& out, CommandSearch& search, std::string_view line_end, bool keep_layout)
      : log_(log), out_(out), search_(search), line_end_(line_end), keep_layout_(keep_layout) {
    search_.EnterSection(state_.CurrentSection);
    reach_ = search_.Reach();
  }

  // One line as the reader holds it (`line.raw`, read in place): the
  // replacements of its scope, then what its kind asks for.
  void Read(PassLine& line) {
    // The views are read in their parts and put together from them: a view
    // copied whole right after it was stored in two halves would wait for
    // the stores.
    const char* const data = line.raw.text.data();
    const size_t size = line.raw.text.size();
    // A header is the scope of its own replacements; any other line gets
    // those of its section, often none, and no call then.
    const bool own_scope = size > 0 && (data[0] == '[' || (data[0] == ';' && size > 1 && data[1] == '['));
    const std::string_view text = own_scope || reach_.replaces
                                      ? search_.ReplaceLine(log_, std::string_view(data, size), line.raw.held_end)
                                      : RightTrimmed(std::string_view(data, size));
    // A line the search views where the reader holds it is the line as
    // read, right-trimmed.
    line.as_read = text.data() == data;
    const size_t kept = line.as_read ? text.size() : RightTrimmed(std::string_view(data, size)).size();
    line.tail = std::string_view(data + kept, size - kept);
    line.seen.text = std::string_view(text.data(), text.size());
    line.seen.tail = keep_layout_ ? std::string_view(data + kept, size - kept) : std::string_view();
    line.seen.keep_layout = keep_layout_;
    Line(line);
  }

  void Line(const PassLine& line) {
    if (line.seen.text.empty()) {
      BlankLine(line);
      return;
    }
    if (line.seen.text[0] == ';') {
      if (line.seen.text.size() <= 2) {
        ShortComment(line);
      } else if (line.seen.text[1] == '[') {
        CommentedHeader(line);
      } else {
        CommentedKeyLine(line);
      }
    } else if (line.seen.text[0] == '[') {
      Header(line);
    } else {
      KeyLineOfSection(line);
    }
    separator_ = false;
  }

  // No command of the section can touch its lines that are no header, and
  // no line is held back.
  bool Untouched() const {
    return state_.Fate == SectionFate::kKeep && !reach_.decides_key_lines && !reach_.uncomments && held_.empty();
  }

  // Where the run of lines from `from` (the start of the line after the
  // one read last) ends that the pass would write exactly as they stand,
  // one after the other, in the bytes held up to `held_end`: lines no
  // command of the section can touch, and that are neither headers nor
  // (in the normal form) lines it rewrites or drops. `from` when there is
  // none.
  const char* KeptRunEnd(const char* from, const char* held_end) {
    if (!Untouched()) return from;
    // Keeping the layout, blank lines stay where they are unless additions
    // are to follow the section's last non-blank line.
    if (keep_layout_ && search_.HasPendingAdditions()) return from;
    const char* const stop = reach_.replaces ? search_.ReplaceFreeUntil(from, held_end) : held_end;
    if (stop == from) return from;
    RunRules rules;
    rules.keep_layout = keep_layout_;
    rules.lf = line_end_ == kLf;
    return EndOfKeptRun(from, held_end, stop, rules);
  }

  // Where a run stopped, at `at`: a header the pass would write as it
  // stands, of a section nothing names after one nothing names, so that the
  // run goes on after it; in the normal form with the one empty line before
  // it that serves as the empty line before a header. Returns the place
  // after the header and stores its text in *header, or returns `at`.
  const char* PlainHeaderAt(const char* at, const char* held_end, std::string_view* header) {
    if (!state_.HeaderWritten || reach_.named || !Untouched()) return at;
    const char* start = at;
    if (!keep_layout_) {
      if (static_cast<size_t>(held_end - start) <= line_end_.size() || start[0] != line_end_[0] ||
          (line_end_.size() == 2 && start[1] != line_end_[1])) {
        return at;
      }
      start += line_end_.size();
    }
    if (start == held_end || *start != '[') return at;
    const char* end = start;
    while (end < held_end && *end != '\n' && *end != '\r' && *end != kEndOfData) ++end;
    // A CR last may be half of a CR LF.
    if (end == held_end || *end == kEndOfData || (*end == '\r' && end + 1 == held_end)) return at;
    const std::string_view line_end(end, *end == '\r' && end[1] == '\n' ? 2 : 1);
    const std::string_view raw(start, static_cast<size_t>(end - start));
    const std::string_view text = RightTrimmed(raw);
    if (!keep_layout_ && (text.size() != raw.size() || !SameEnd(line_end))) return at;
    // A header is the scope of its own replacements: the whole file's, for
    // a section nothing names.
    if (reach_.replaces && search_.ReplaceFreeUntil(start, held_end) < start + text.size()) return at;
    if (search_.NamesSection(text)) return at;
    *header = text;
    return end + line_end.size();
  }

  // After a run that went over headers: the section of the last of them,
  // `header`, is the one being read.
  void EnterPlainSection(std::string_view header) { EnterSection(header); }

  // Writes the run of KeptRunEnd, [from, end), as the lines stand.
  void KeepRun(const char* from, const char* end) {
    out_.KeepLines(from, static_cast<size_t>(end - from), keep_layout_ && LastLineIsBlank(from, end));
    separator_ = false;
  }

  // The reader moves its buffer: the views of the lines read end.
  void ViewsEnd() {
    out_.EndStretch();
    search_.ViewsEnd();
    separator_ = false;
  }

  void End() {
    EndOfSection();
    WriteHeld();
    state_.Fate = SectionFate::kKeep;
    search_.WriteNewSections(log_, out_, state_);
  }

 private:
  void EndOfSection() { search_.FlushSection(log_, out_, state_.Fate); }

  void EnterSection(std::string_view header) {
    UpperInto(header, &state_.CurrentSection);
    search_.EnterSection(state_.CurrentSection);
    reach_ = search_.Reach();
  }

  // The normal form drops blank lines. Keeping the layout, a blank line is
  // held back where what follows decides where it goes: at the end of a
  // section that still gets additions (they follow its last non-blank
  // line), and in a deleted section (where only the blank lines right
  // before the next header stay).
  void BlankLine(const PassLine& line) {
    if (!keep_layout_) {
      // It may serve as the empty line before the next header.
      separator_ = line.raw.text.empty() && SameEnd(line.raw.end);
      // Kept in its parts (a view copied whole right after it was stored in
      // two halves would wait for the stores).
      if (separator_) {
        separator_at_ = line.raw.text.data();
        separator_end_size_ = line.raw.end.size();
      }
      return;
    }
    if (state_.Fate == SectionFate::kDelete || search_.HasPendingAdditions()) {
      Hold(line, 0, /*stays=*/false);
      return;
    }
    WriteHeld();
    WriteAsRead(line);
  }

  // A short comment goes with a deleted section, except (keeping the layout)
  // right before the next header.
  void ShortComment(const PassLine& line) {
    if (state_.Fate == SectionFate::kDelete) {
      if (keep_layout_) Hold(line, 0, /*stays=*/false);
      return;
    }
    WriteHeld();
    WriteAsRead(line);
  }

  void Header(const PassLine& line) {
    if (!state_.CurrentSection.empty()) EndOfSection();
    WriteHeld();
    EnterSection(line.seen.text);
    state_.Fate = SectionFate::kKeep;
    if (const CmdNode* command = search_.SectionCommand()) {
      state_.Fate = RowOf(command->Kind).fate;
      log_.Msg(9, state_.Fate == SectionFate::kComment ? kCommentSectionTrace : kDeleteSectionTrace,
               state_.CurrentSection);
    }
    if (state_.Fate == SectionFate::kDelete) return;
    if (!state_.HeaderWritten) {
      log_.Msg(9, kFirstSectionTrace, state_.CurrentSection);
      state_.HeaderWritten = true;
    } else if (!keep_layout_) {
      EmptyLine();
    }
    if (state_.Fate == SectionFate::kComment) {
      log_.Msg(9, kCommentLineTrace, line.seen.text);
      WriteCommented(line);
    } else {
      WriteAsRead(line);
    }
  }

  // A commented header ends the section before it like a header does, and
  // the lines below it belong to its section, which commands may revive.
  void CommentedHeader(const PassLine& line) {
    if (!keep_layout_ && state_.HeaderWritten) EmptyLine();
    EndOfSection();
    WriteHeld();
    EnterSection(line.seen.text.substr(1));
    state_.HeaderWritten = true;
    state_.Fate = SectionFate::kKeep;
    WriteAsRead(line, search_.RevivesSection() ? 1 : 0);
  }

  // Written, or uncommented, also inside a deleted or commented section.
  void CommentedKeyLine(const PassLine& line) {
    const size_t from = search_.UncommentsKeyLine(line.seen.text) ? 1 : 0;
    if (keep_layout_ && state_.Fate == SectionFate::kDelete) {
      Hold(line, from, /*stays=*/true);
      return;
    }
    WriteHeld();
    WriteAsRead(line, from);
  }

  void KeyLineOfSection(const PassLine& line) {
    WriteHeld(/*key_line_follows=*/true);
    // The lines of a deleted section go with it.
    if (state_.Fate == SectionFate::kDelete) return;
    if (state_.Fate == SectionFate::kComment) {
      WriteAsRead(line);
      return;
    }
    const LineFate fate =
        reach_.decides_key_lines ? search_.HandleKeyLine(log_, line.seen, &changed_) : LineFate::kKept;
    switch (fate) {
      case LineFate::kKept:
        WriteAsRead(line);
        break;
      case LineFate::kDropped:
        break;
      case LineFate::kChanged:
        if (keep_layout_) {
          out_.OwnLine(changed_, {}, line.raw.end);
        } else {
          out_.NewLine(changed_);
        }
        break;
    }
  }

  // True when `end` is the line end of the lines the pass makes. A line
  // end of two bytes is CR LF; of one, LF or CR.
  bool SameEnd(std::string_view end) const {
    return end.size() == line_end_.size() && (end.size() == 2 || end[0] == line_end_[0]);
  }

  // Writes `line` from its byte `from` on (1: without its ";") as the
  // commands left it. Keeping the layout, a line no replacement changed
  // goes out as it stands in the reader's buffer; in the normal form, so
  // does one that is in normal form already.
  void WriteAsRead(const PassLine& line, size_t from = 0) {
    if (line.as_read && (keep_layout_ || (line.tail.empty() && SameEnd(line.raw.end)))) {
      out_.Keep(line.raw.text.data() + from, line.raw.text.size() - from, line.raw.end.size());
    } else {
      WriteRewritten(line, from);
    }
  }

  void WriteRewritten(const PassLine& line, size_t from) {
    const std::string_view text = line.seen.text.substr(from);
    if (keep_layout_) {
      out_.OwnLine(text, line.tail, line.raw.end);
    } else {
      out_.NewLine(text);
    }
  }

  // ";" before the line as it stands.
  void WriteCommented(const PassLine& line) {
    changed_.assign(";").append(line.seen.text);
    if (keep_layout_) {
      out_.OwnLine(changed_, line.tail, line.raw.end);
    } else {
      out_.NewLine(changed_);
    }
  }

  // The empty line of the normal form before a header; the blank line right
  // before the header in the old file serves when it is just that.
  void EmptyLine() {
    if (separator_) {
      out_.Keep(separator_at_, 0, separator_end_size_);
    } else {
      out_.NewLine("");
    }
  }

  // Holds `line` from its byte `from` on until WriteHeld: blank lines and
  // comments whose place depends on what follows them. `stays`: the line
  // is written also when a key line follows.
  void Hold(const PassLine& line, size_t from, bool stays) {
    HeldLine held;
    held.begin = held_text_.size();
    if (line.as_read) {
      held_text_.append(line.raw.text.substr(from));
    } else {
      held_text_.append(line.seen.text.substr(from)).append(line.tail);
    }
    held.size = held_text_.size() - held.begin;
    held_text_.append(line.raw.end);
    held.end_size = line.raw.end.size();
    held.stays = stays;
    held_.push_back(held);
  }

  // Writes the lines held back, but in a deleted section that goes on
  // (`key_line_follows`) only those that stay.
  void WriteHeld(bool key_line_follows = false) {
    if (held_.empty()) return;
    const bool all = !key_line_follows || state_.Fate != SectionFate::kDelete;
    const std::string_view text = held_text_;
    for (const HeldLine& held : held_) {
      if (!all && !held.stays) continue;
      out_.OwnLine(text.substr(held.begin, held.size), {}, text.substr(held.begin + held.size, held.end_size));
    }
    held_.clear();
    held_text_.clear();
  }

  struct HeldLine {
    size_t begin = 0;  // in held_text_
    size_t size = 0;
    size_t end_size = 0;  // of its line end, after it
    bool stays = false;
  };

  Logger log_;
  IniWriter& out_;
  CommandSearch& search_;
  const std::string_view line_end_;
  const bool keep_layout_;
  PassState state_;
  CommandSearch::SectionReach reach_;  // of the current section
  std::string changed_;                // the new text of a line
  // The normal form: the line read last was an empty line that serves as
  // the empty line before a header.
  bool separator_ = false;
  const char* separator_at_ = nullptr;  // where it stands in the reader's buffer
  size_t separator_end_size_ = 0;       // of its line end
  // Keeping the layout: the lines held back, their texts and line ends.
  std::vector<HeldLine> held_;
  std::string held_text_;
};

}  // namespace

Status IniPass(const Logger& log, CommandSearch& search, LineReader* in, OutputFile& out, std::string_view line_end,
               bool keep_layout) {
  IniWriter writer(out, line_end, keep_layout);
  Pass pass(log, writer, search, line_end, keep_layout);
  if (in != nullptr) {
    // Lines the pass leaves as they are stay where the reader holds them
    // until the writer has written them.
    PassLine line;
    bool first = true;
    for (RawRead got; (got = in->ReadRawLine(&line.raw)) != RawRead::kEnd;) {
      if (got == RawRead::kMoving) {
        pass.ViewsEnd();
        continue;
      }
      // The byte-order mark is known once the first line has been read, and
      // nothing has been written before.
      if (first && in->HadByteOrderMark()) writer.Write(kByteOrderMark);
      first = false;
      pass.Read(line);
      // The lines after it that the pass would write as they stand go out
      // at once, unread one by one.
      if (line.raw.held_end != nullptr && !line.raw.end.empty()) {
        const char* const next = line.raw.end.data() + line.raw.end.size();
        const char* run_end = pass.KeptRunEnd(next, line.raw.held_end);
        // It goes on over the headers of sections that nothing names.
        std::string_view header;
        for (const char* after; (after = pass.PlainHeaderAt(run_end, line.raw.held_end, &header)) != run_end;) {
          run_end = pass.KeptRunEnd(after, line.raw.held_end);
        }
        if (run_end != next && in->SkipTo(run_end)) {
          pass.KeepRun(next, run_end);
          if (!header.empty()) pass.EnterPlainSection(header);
        }
      }
    }
    if (first && in->HadByteOrderMark()) writer.Write(kByteOrderMark);
    if (!in->status().ok) return in->status();
  }
  pass.End();
  if (keep_layout && in != nullptr) {
    writer.EndStretch();
    std::string_view block;
    while (in->ReadAfterData(&block)) writer.Write(block);
    if (!in->status().ok) return in->status();
  }
  writer.Flush();
  return Status::Ok();
}

}  // namespace prask
