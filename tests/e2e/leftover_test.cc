// The temporary file of a replacement bears its target's name, and a run
// that holds the folder's rewrite lock removes what stopped runs left of the
// same target: never a file that a live run is still writing.
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/preloaded.h"
#include "tests/testing/app_samples.h"
#include "tests/testing/app_spawn.h"
#include "tests/testing/fakes.h"
#include "tests/testing/processes.h"

namespace prask {
namespace {

const char kIni[] = "[a]\r\nk=0\r\n";
const char kTempHead[] = ".W.INI.prask-";

// The folder's temporary files of replacements of W.INI.
std::vector<std::string> TempsOfW(const std::string& dir) {
  std::vector<std::string> temps;
  for (const std::string& name : NamesIn(dir)) {
    if (IsReplacementTemp(name) && name.rfind(kTempHead, 0) == 0) temps.push_back(name);
  }
  return temps;
}

TEST(Leftovers, TheNextRunRemovesWhatAKilledRunLeftOfTheSameFile) {
  ScratchDir dir;
  dir.Write("W.INI", kIni);
  dir.Write("A.CMD", "+[a]k=1\n");
  // Files that only look like leftovers of W.INI, and one of another file.
  const std::vector<std::string> others = {".OTHER.INI.prask-12345678", ".W.INI.prask-", ".W.INI.prask-12x",
                                           ".prask-12345678"};
  for (const std::string& name : others) dir.Write(name, "not mine");

  // Killed once its new content is written, before it is in place.
  PraskChild killed({"/!", "W.INI", "A.CMD"}, Preloaded(dir.path(), "PRASK_KILL_AT=write:1:after"));
  ASSERT_TRUE(killed.KilledBySignal(SIGKILL)) << killed.Err();
  const std::vector<std::string> left = TempsOfW(dir.path());
  ASSERT_EQ(left.size(), 1u) << "the killed run left its temporary file";
  EXPECT_EQ(dir.Read(left[0]), "[a]\r\nk=1\r\n");
  EXPECT_EQ(dir.Read("W.INI"), kIni);

  ChildSetup plain;
  plain.cwd = dir.path();
  EXPECT_EQ(RunToEnd({"/!", "W.INI", "A.CMD"}, plain), 0);
  EXPECT_EQ(dir.Read("W.INI"), "[a]\r\nk=1\r\n");
  EXPECT_TRUE(TempsOfW(dir.path()).empty()) << "the leftover is removed";
  for (const std::string& name : others) EXPECT_EQ(dir.Read(name), "not mine") << name;
}

TEST(Leftovers, AFileALiveRunIsWritingIsNeverTouched) {
  ScratchDir dir;
  dir.Write("W.INI", kIni);
  dir.Write("A.CMD", "+[a]k=1\n");
  dir.Write("B.CMD", "+[a]j=2\n");

  // Held with its temporary file written, and the folder's lock taken.
  PraskChild held({"/!", "W.INI", "A.CMD"}, Preloaded(dir.path(), "PRASK_STOP_AT=write:1:after"));
  ASSERT_TRUE(held.WaitForStop(kHangGuard)) << held.Err();
  const std::vector<std::string> temps = TempsOfW(dir.path());
  ASSERT_EQ(temps.size(), 1u);

  // A second edit of the same file waits for the lock, and removes nothing.
  ChildSetup plain;
  plain.cwd = dir.path();
  PraskChild second({"/!", "W.INI", "B.CMD"}, plain);
  ASSERT_TRUE(second.WaitForLockWait(kHangGuard));
  EXPECT_EQ(TempsOfW(dir.path()), temps);
  EXPECT_EQ(dir.Read(temps[0]), "[a]\r\nk=1\r\n");

  held.Continue();
  EXPECT_EQ(held.Wait(), 0) << held.Err();
  EXPECT_EQ(second.Wait(), 0) << second.Err();
  EXPECT_EQ(dir.Read("W.INI"), "[a]\r\nk=1\r\nj=2\r\n") << "each edit is kept";
  EXPECT_TRUE(TempsOfW(dir.path()).empty());
}

}  // namespace
}  // namespace prask
