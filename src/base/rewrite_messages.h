// The words that every rewrite of a file says alike, whichever mode it
// serves: why a file is not replaced, what the new file could not keep of
// the old one, and a long wait for another run.
#pragma once

#include <string>

#include "platform/platform.h"
#include "src/base/file_rewrite.h"
#include "src/base/log.h"

namespace prask {

// Says at level 1 why `name` is not replaced (`why` as Failure says; for
// kFlushFailed `name` is the folder and `problem` the system's text). A
// failure of the system (kSystem) is left to the caller's own words.
void SayRefusal(const Logger& log, Failure why, const std::string& name, const std::string& problem);

// Says at level 1 that writing the new content of `name` failed, and the
// system's text.
void SayWriteFailed(const Logger& log, const std::string& name, const Status& status);

// Says at level 1 what the new file `name` could not take over of the old.
void SayNotKept(const Logger& log, const std::string& name, const NotKept& what);

// Says at level 1 that the run waits for the lock of `folder`.
void SayWaiting(const Logger& log, const std::string& folder);

// An observer that says these: the base of each mode's own words.
class RewriteMessages : public RewriteObserver {
 public:
  explicit RewriteMessages(const Logger& log) : log_(log) {}

  void Refused(Failure why, const std::string& name, const std::string& problem) override {
    SayRefusal(log_, why, name, problem);
  }
  void NotKeptOf(const std::string& name, const NotKept& what) override { SayNotKept(log_, name, what); }
  void Waiting(const std::string& folder) override { SayWaiting(log_, folder); }

 protected:
  Logger log_;
};

}  // namespace prask
