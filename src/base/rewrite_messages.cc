/*
 * Turns the outcomes of a file rewrite into level-1 messages, a fixed label followed by a name or
 * the system's text. Reasons for a failure go through Logger::Msg, which keeps a hidden one for
 * FailureScope; things the run survives go through Warn, which does not, so they are never given
 * as the reason of a failed run.
 */
#include "src/base/rewrite_messages.h"

namespace prask {
namespace {

constexpr char kLinkNotFollowed[] = "Link in a shared folder not followed: ";
constexpr char kNotRegular[] = "Not a regular file, not edited: ";
constexpr char kChanged[] = "Changed by another program, not replaced: ";
constexpr char kFlushFailed[] = "Flush failed: ";
constexpr char kProblem[] = "Problem: ";
constexpr char kWriteFailed[] = "Write file failed: ";
constexpr char kOwnerNotKept[] = "Owner not kept: ";
constexpr char kAttributesNotKept[] = "Attributes not kept: ";
constexpr char kWaiting[] = "Waiting for another run in: ";

}  // namespace

void SayRefusal(const Logger& log, Failure why, const std::string& name, const std::string& problem) {
  switch (why) {
    case Failure::kLinkNotFollowed:
      log.Msg(1, kLinkNotFollowed, name);
      return;
    case Failure::kNotRegular:
      log.Msg(1, kNotRegular, name);
      return;
    case Failure::kChanged:
      log.Msg(1, kChanged, name);
      return;
    case Failure::kFlushFailed:
      log.Msg(1, kFlushFailed, name);
      // At verbosity 0 only the first hidden message is kept, so a failed run does not show this
      // second one.
      log.Msg(1, kProblem, problem);
      return;
    case Failure::kSystem:
      return;
  }
}

void SayWriteFailed(const Logger& log, const std::string& name, const Status& status) {
  // The name goes first, as NoteHidden keeps no second message.
  log.Msg(1, kWriteFailed, name);
  log.Msg(1, kProblem, status.error);
}

void SayNotKept(const Logger& log, const std::string& name, const NotKept& what) {
  // The edit went on: these tell, they are no failure.
  if (what.owner) log.Warn(1, kOwnerNotKept, name);
  if (what.attributes) log.Warn(1, kAttributesNotKept, name);
}

void SayWaiting(const Logger& log, const std::string& folder) { log.Warn(1, kWaiting, folder); }

}  // namespace prask
