// The few failures that end the whole program with their own exit status
// (the INI engine's internal error, the GRI compiler's memory and create
// failures, an unreachable membership service) go through EndProgram. It
// unwinds to main(), so files being replaced are discarded on the way and
// tests can catch the end as a ProgramEnd.
#pragma once

namespace prask {

struct ProgramEnd {
  int status;
};

[[noreturn]] void EndProgram(int status);

}  // namespace prask
