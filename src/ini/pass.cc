#include "src/ini/pass.h"

#include <cerrno>
#include <memory>

#include "platform/path.h"
#include "src/ini/search.h"
#include "src/ini/command_store.h"
#include "src/base/text.h"
#include "src/ini/writer.h"
#include "src/base/log.h"

namespace prask {
namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

constexpr const char* kCommentSectionTrace = "Commentsection: ";
constexpr const char* kDeleteSectionTrace = "Deletesection : ";
constexpr const char* kFirstSectionTrace = "End of Firstsection : ";
constexpr const char* kCommentLineTrace = "Commentline: ";

// *upper = `text` upper-cased, reusing its storage.
void UpperInto(std::string_view text, std::string* upper) {
  upper->resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) (*upper)[i] = UpperChar(text[i]);
}

class Pass {
 public:
  Pass(const Logger& log, IniWriter& out, CommandSearch& search) : log_(log), out_(out), search_(search) {
    search_.EnterSection(state_.CurrentSection);
  }

  void Line(std::string_view line) {
    if (line.empty()) return;  // blank lines are never written
    if (line[0] == ';') {
      if (line.size() <= 2) {
        ShortComment(line);
      } else if (line[1] == '[') {
        CommentedHeader(line);
      } else {
        CommentedKeyLine(line);
      }
    } else if (line[0] == '[') {
      Header(line);
    } else if (state_.Fate == SectionFate::kDelete) {
      // The lines of a deleted section go with it.
    } else if (state_.Fate == SectionFate::kComment) {
      WriteLine(out_, line);
    } else {
      search_.HandleKeyLine(log_, out_, line);
    }
  }

  void End() {
    EndOfSection();
    state_.Fate = SectionFate::kKeep;
    search_.WriteNewSections(log_, out_, state_);
  }

 private:
  void EndOfSection() { search_.FlushSection(log_, out_, state_.Fate); }

  void EnterSection(std::string_view header) {
    UpperInto(header, &state_.CurrentSection);
    search_.EnterSection(state_.CurrentSection);
  }

  void ShortComment(std::string_view line) {
    if (state_.Fate != SectionFate::kDelete) WriteLine(out_, line);
  }

  void Header(std::string_view line) {
    if (!state_.CurrentSection.empty()) EndOfSection();
    EnterSection(line);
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
    } else {
      WriteLine(out_, "");
    }
    if (state_.Fate == SectionFate::kComment) {
      log_.Msg(9, kCommentLineTrace, line);
      WriteLine(out_, std::string(";").append(line));
    } else {
      WriteLine(out_, line);
    }
  }

  // A commented header ends the section before it like a header does, and
  // the lines below it belong to its section, which commands may revive.
  void CommentedHeader(std::string_view line) {
    if (state_.HeaderWritten) WriteLine(out_, "");
    EndOfSection();
    EnterSection(line.substr(1));
    state_.HeaderWritten = true;
    state_.Fate = SectionFate::kKeep;
    if (search_.RevivesSection()) {
      WriteLine(out_, line.substr(1));
    } else {
      WriteLine(out_, line);
    }
  }

  // Written, or uncommented, also inside a deleted or commented section.
  void CommentedKeyLine(std::string_view line) {
    if (search_.UncommentsKeyLine(line)) {
      WriteLine(out_, line.substr(1));
    } else {
      WriteLine(out_, line);
    }
  }

  Logger log_;
  IniWriter& out_;
  CommandSearch& search_;
  PassState state_;
};

}  // namespace

Status IniPass(const Logger& log, CommandSearch& search, LineReader* in, OutputFile& out, std::string_view line_end) {
  IniWriter writer(out, line_end);
  Pass pass(log, writer, search);
  // One line in memory at a time: the line where the reader holds it, or
  // where the search keeps it once a replacement changed it.
  std::string_view line;
  // The byte-order mark is known once the first line has been read, and
  // nothing has been written before.
  bool more = in != nullptr && in->ReadLineView(&line);
  if (in != nullptr && in->HadByteOrderMark()) writer.Write(kByteOrderMark);
  while (more) {
    search.ReplaceLine(log, &line);
    pass.Line(line);
    more = in->ReadLineView(&line);
  }
  if (in != nullptr && !in->status().ok) return in->status();
  pass.End();
  writer.Flush();
  return Status::Ok();
}

}  // namespace prask
