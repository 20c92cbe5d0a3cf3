/*
 * Ends the program by throwing its exit status.
 */
#include "src/prask_exit.h"

namespace prask {

void EndProgram(int status) { throw ProgramEnd{status}; }

}  // namespace prask
