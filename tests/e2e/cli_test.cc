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
  EXPECT_EQ(quiet.status, 3);
  EXPECT_EQ(quiet.err, kBanner + "usage: prask [options] FILE.INI FILE.CMD (prask --help shows every mode)\n");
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

TEST(Binary, VersionAndHelpGoToStandardOutput) {
  ScratchDir dir;
  ProcessResult version = RunPrask({"--version", "/l=x.log"}, dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, kBanner);
  EXPECT_EQ(version.err, "");
  ProcessResult help = RunPrask({"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, 7), "usage: ");
  EXPECT_EQ(help.err, "");
  EXPECT_FALSE(dir.Exists("x.log"));
}

TEST(Binary, GetPrintsOneValueForTheShell) {
  ScratchDir dir;
  const std::string ini = "[Windows]\r\nload=nc.exe\r\n";
  dir.Write("win.ini", ini);
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } rows[] = {
      {{"--get", "win.ini", "[windows]LOAD"}, 0, "nc.exe\n", ""},
      {{"/v9", "win.ini", "--get", "[windows]LOAD"}, 0, "nc.exe\n", ""},
      {{"--get", "win.ini", "[windows]run"}, 5, "", ""},
      {{"--get", "none.ini", "[windows]load"}, 3, "", ""},
      {{"/v1", "--get", "none.ini", "[windows]load"}, 3, "",
       "Can't read INI-File: none.ini\nProblem: No such file or directory\n"},
      {{"--get", "win.ini"}, 3, "", "usage: prask --get FILE.INI [section]key\n"},
      {{"--get", "win.ini", "load"}, 3, "", "usage: prask --get FILE.INI [section]key\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    ProcessResult result = RunPrask(row.args, dir.path());
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
  }
  EXPECT_EQ(dir.Read("win.ini"), ini);
  EXPECT_FALSE(dir.Exists("win.bak"));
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
