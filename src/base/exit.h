// How a run ends. Modes return whether they did what they were asked (true
// also when they only warned); the entry point turns a mode that did not
// into kExitNotDone, and an ICM batch goes on with its next line and ends
// the same way. The few failures that end the whole program at once with a
// status of their own (the INI engine's internal error, the GRI compiler's
// memory and create failures, a membership test without a login user) go
// through EndProgram. It unwinds to main(), so files being replaced are
// discarded on the way and tests can catch the end as a ProgramEnd.
#pragma once

namespace prask {

// Every exit status of prask. Some numbers have two names: what they mean
// depends on the mode.
enum ExitStatus : int {
  kExitDone = 0,  // the mode did what it was asked (warnings aside)
  // The GRI compiler ran out of memory.
  kExitOutOfMemory = 1,
  // A membership test found no login user (the membership service failed).
  kExitNoLogin = 1,
  // The GRI compiler cannot create the group file.
  kExitCantCreate = 2,
  // The run did not do what it was asked: a wrong number of names, a file
  // that cannot be opened, read, created or written, a refused input, a
  // failed step. Warnings (ignored commands, unknown words) do not count.
  kExitNotDone = 3,
  // "Internal error:4" of the INI engine.
  kExitInternalError = 4,
  // --check: some file would change.
  kExitWouldChange = 5,
  // --get: there is nothing to print.
  kExitNotFound = 5,
};

struct ProgramEnd {
  int status;
};

[[noreturn]] void EndProgram(ExitStatus status);

}  // namespace prask
