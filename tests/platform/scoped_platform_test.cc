// What a test installs is all it gets: a part it leaves out stops the test
// with a message instead of reaching the real system.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

TEST(ScopedPlatformDeathTest, APartLeftOutStopsTheTestThatUsesIt) {
  FakeClock clock;
  Platform only_a_clock;
  only_a_clock.clock = &clock;
  ScopedPlatform installed(only_a_clock);
  EXPECT_EQ(Sys().clock->LocalTimeText(), clock.text);
  EXPECT_DEATH(Sys().fs->Exists("/"), "the file system of the platform is used, but the ScopedPlatform");
  EXPECT_DEATH(Sys().env->Get("PATH"), "the environment of the platform is used");
  EXPECT_DEATH(Sys().console->Err("x"), "the console of the platform is used");
  std::string name;
  EXPECT_DEATH(Sys().groups->UserName(1, &name), "the group directory of the platform is used");
}

TEST(ScopedPlatform, ACopyOfSysKeepsThePartsInUseAndTheOldPlatformComesBack) {
  FileSystem* real_fs = Sys().fs;
  FakeConsole console;
  {
    Platform with_console = Sys();
    with_console.console = &console;
    ScopedPlatform installed(with_console);
    EXPECT_EQ(Sys().fs, real_fs);
    Sys().console->Err("seen");
  }
  EXPECT_EQ(console.err, "seen");
  EXPECT_EQ(Sys().fs, NativePlatform().fs);
  EXPECT_EQ(Sys().console, NativePlatform().console);
}

}  // namespace
}  // namespace prask
