// Group membership of the logged-in user.
#pragma once

#include <string>

#include "src/prask_options.h"

namespace prask {

std::string GetLoginName(const RunOptions& options);
bool IsGroupMember(const RunOptions& options, const std::string& group);

}  // namespace prask
