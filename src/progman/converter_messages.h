// The words both group converters say alike for the steps of their
// rewrites.
#pragma once

#include <string>

#include "platform/platform.h"
#include "src/base/log.h"
#include "src/base/rewrite_messages.h"

namespace prask {

// A file to replace that is no regular file is named on standard output,
// as the converters' other refusals are; a failed write is said at level 1.
// Each converter says in Failed() what its own failure to begin is.
class ConverterRewriteMessages : public RewriteMessages {
 public:
  ConverterRewriteMessages(const Logger& log, Console& console) : RewriteMessages(log), console_(console) {}

  void Refused(Failure why, const std::string& name, const std::string& problem) override;

 protected:
  Console& console_;
};

}  // namespace prask
