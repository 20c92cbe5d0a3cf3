// How a run ends. Modes return whether they did what they were asked (true
// also when they only warned); the entry point turns a mode that did not
// into exit status 3 (kExitNotDone), and an ICM batch goes on with its next
// line and ends the same way. The few failures that end the whole program at once with a status of
// their own (the INI engine's internal error, the GRI compiler's memory and
// create failures, an unreachable membership service) go through
// EndProgram. It unwinds to main(), so files being replaced are discarded on
// the way and tests can catch the end as a ProgramEnd.
#pragma once

namespace prask {

// The run did not do what it was asked: a wrong number of names, a file
// that cannot be opened, read, created or written, a refused input, a
// failed step. Warnings (ignored commands, unknown words) do not count.
constexpr int kExitNotDone = 3;

struct ProgramEnd {
  int status;
};

[[noreturn]] void EndProgram(int status);

}  // namespace prask
