/*
 * Ends a run by throwing rather than calling exit(), so unwinding destroys the callers' locals.
 */
#include "src/base/exit.h"

namespace prask {

void EndProgram(int status) { throw ProgramEnd{status}; }

}  // namespace prask
