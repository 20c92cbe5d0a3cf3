/*
 * Carries an exit status up the call stack as an exception.
 */
#include "src/base/exit.h"

namespace prask {

void EndProgram(ExitStatus status) { throw ProgramEnd{status}; }

}  // namespace prask
