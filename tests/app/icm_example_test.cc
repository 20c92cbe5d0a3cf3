// The sample batch in examples/, run by the built binary on a copy of the
// folder, as its comments tell a user to.
#include <grp.h>

#include <gtest/gtest.h>

#include <string>

#include "src/base/text.h"
#include "tests/testing/app_run.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

const std::string kBanner = "prask INI, GRP and ICM file tool V2.00  1995.05.05\n";

void CopyExamples(const ScratchDir& dir) {
  for (const char* name : {"SETUP.ICM", "USER.CMD", "WIN.INI", "SETUP.CMD"}) {
    dir.Write(name, ReadFileBytes(std::string(PRASK_SOURCE_DIR "/examples/") + name));
  }
}

bool SystemHasGroup(const std::string& name) {
  bool found = false;
  ::setgrent();
  for (struct group* entry = ::getgrent(); entry != nullptr && !found; entry = ::getgrent()) {
    found = EqualUpper(entry->gr_name, name);
  }
  ::endgrent();
  return found;
}

TEST(IcmExample, SetupBatchRunsOnACopyOfTheExamples) {
  if (SystemHasGroup("ADMINS")) GTEST_SKIP() << "this system has a group ADMINS; the batch takes the other branch";
  ScratchDir dir;
  CopyExamples(dir);
  dir.Write("fred.ICM", "/n FRED.INI USER.CMD\n");
  ProcessResult result = RunPrask({"/v1", "/c", "SETUP.ICM"}, dir.path(), "", {"USER=fred"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, kBanner);

  // WIN.bak holds WIN.INI as the shared settings left it.
  ScratchDir shared;
  CopyExamples(shared);
  ASSERT_EQ(RunPrask({"/!", "WIN.INI", "SETUP.CMD"}, shared.path()).status, 0);
  EXPECT_EQ(dir.Read("WIN.bak"), shared.Read("WIN.INI"));
  EXPECT_NE(shared.Read("WIN.INI"), ReadFileBytes(PRASK_SOURCE_DIR "/examples/WIN.INI"));

  const std::string win = dir.Read("WIN.INI");
  EXPECT_NE(win.find("\r\nWallpaper=fred.bmp\r\n"), std::string::npos) << win;
  EXPECT_NE(win.find("\r\nLastUser=fred\r\n"), std::string::npos) << win;
  // Set from WIN.INI by the first line, used by a later one.
  EXPECT_NE(win.find("\r\nPrinter=HP LaserJet III,HPPCL5A,LPT1:\r\n"), std::string::npos) << win;
  // The user's own batch ran too.
  EXPECT_NE(dir.Read("FRED.INI").find("\r\nLastUser=fred\r\n"), std::string::npos);
}

}  // namespace
}  // namespace prask
