// Runs of the binary with the preload library that ends or holds prask at
// a chosen call (tests/testing/kill_at_call.cc).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/testing/app_spawn.h"

namespace prask {

// Adds to `env` what loads the preload library into prask.
inline void AddPreload(std::vector<std::string>* env) {
  // The sanitizer runtime of the test build would refuse a library loaded
  // before it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env->push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
  env->push_back(std::string("LD_PRELOAD=") + PRASK_KILL_LIBRARY);
}

// A run in `dir` with the preload library set to `setting` (a NAME=value
// entry such as "PRASK_STOP_AT=rename").
inline ChildSetup Preloaded(const std::string& dir, const std::string& setting) {
  ChildSetup setup;
  setup.cwd = dir;
  AddPreload(&setup.env);
  setup.env.push_back(setting);
  return setup;
}

// A run in `dir` that the preload library holds at the call `where`.
inline ChildSetup HeldAt(const std::string& dir, const std::string& where) {
  return Preloaded(dir, "PRASK_STOP_AT=" + where);
}

}  // namespace prask
