// The built binary, as a user runs it.
#include "gtest/gtest.h"
#include "tests/testing/app_run.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

const std::string kBanner = "prask INI, GRP and ICM file tool V2.00  1995.05.05\n";

TEST(Binary, HelpPagesGoToStandardOutputExactly) {
  ScratchDir dir;
  ProcessResult result = RunPrask({"/?"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, kBanner);
  EXPECT_EQ(result.out, ReadFileBytes(PRASK_SOURCE_DIR "/tests/golden/help.txt"));
}

TEST(Binary, NoNamesPrintsTheBannerAndTheUsageMessage) {
  ScratchDir dir;
  ProcessResult quiet = RunPrask({}, dir.path());
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, kBanner);
  ProcessResult told = RunPrask({"/v1"}, dir.path());
  EXPECT_EQ(told.status, 0);
  EXPECT_EQ(told.err, kBanner + "Wrong number of parameters for INI-file\n");
  EXPECT_EQ(told.out, "");
}

TEST(Binary, LogFileReceivesMessagesButNeverTheBanner) {
  ScratchDir dir;
  ProcessResult result = RunPrask({"/v1", "/l=run.log"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, kBanner);
  EXPECT_EQ(dir.Read("run.log"), "Wrong number of parameters for INI-file\r\n");
}

TEST(Binary, InternalErrorEndsWithStatus4AndKeepsTheFile) {
  ScratchDir dir;
  const std::string ini = "[a]\r\n=x\r\n";
  dir.Write("t.ini", ini);
  dir.Write("t.cmd", "@[a]\n");
  ProcessResult result = RunPrask({"/!", "t.ini", "t.cmd"}, dir.path());
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.err, "Internal error:4\n");
  EXPECT_EQ(dir.Read("t.ini"), ini);
}

}  // namespace
}  // namespace prask
