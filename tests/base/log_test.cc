/*
 * Checks which messages a Logger lets through and where the LogSink puts them: on standard error
 * with LF, or in the opened file with CR LF. Each message goes through a new Logger over the
 * fixture's one sink, so the effect of an open or a failed write carries over to later messages.
 * Captured standard error grows until a test clears it, so later expectations repeat earlier
 * messages.
 */
#include "src/base/log.h"

#include <sys/stat.h>

#include "gtest/gtest.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

class LogTest : public ::testing::Test {
 protected:
  // One message through a logger at `verbosity`.
  void LogMsg(int verbosity, int level, std::string_view label, std::string_view text = {}) {
    Logger(sink, verbosity).Msg(level, label, text);
  }

  // Members are destroyed in reverse order, so the sink goes before the directory and the
  // platform.
  TestPlatform platform;
  ScratchDir dir;
  LogSink sink;
};

TEST_F(LogTest, LevelsFilterByVerbosity) {
  struct Case {
    int verbosity;
    int level;
    bool shown;
  } cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, true},   {4, 5, false},
               {5, 5, true}, {9, 9, true},  {9, 10, false}, {9, 0, true}};
  // A message shows when its level is at most the verbosity: 9 passes at 9, 10 does not.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.verbosity << "/" << c.level);
    platform.console.err.clear();
    LogMsg(c.verbosity, c.level, "Label : ", "text");
    EXPECT_EQ(platform.console.err, c.shown ? "Label : text\n" : "");
  }
}

TEST_F(LogTest, SingleTextAndEmptyParts) {
  LogMsg(9, 9, "ICM-Close", "");
  LogMsg(9, 9, "Wrong number of parameters for INI-file");
  // With both parts empty the line end is still written.
  LogMsg(9, 9, "", "");
  EXPECT_EQ(platform.console.err, "ICM-Close\nWrong number of parameters for INI-file\n\n");
}

TEST_F(LogTest, LogFileGetsCrLfLinesAndIsEmptiedFirst) {
  dir.Write("run.log", "old run\r\n");
  mode_t old_mask = ::umask(022);
  sink.Open(dir.File("run.log"));
  ::umask(old_mask);
  EXPECT_EQ(dir.Read("run.log"), "") << "nothing is written on open";
  LogMsg(5, 5, "ICM-File  : ", "x.icm");
  // Flushed per message: the bytes are there before the log is closed.
  EXPECT_EQ(dir.Read("run.log"), "ICM-File  : x.icm\r\n");
  // A filtered message reaches neither the file nor standard error.
  LogMsg(5, 9, "not shown", "");
  EXPECT_EQ(platform.console.err, "");
  sink.Close();
  EXPECT_EQ(dir.Read("run.log"), "ICM-File  : x.icm\r\n");
}

TEST_F(LogTest, NewLogFileHasMode0644) {
  // Under 022 a request for 0666 or 0644 ends as 0644; an inherited 077 would give 0600.
  mode_t old_mask = ::umask(022);
  sink.Open(dir.File("new.log"));
  ::umask(old_mask);
  struct stat st;
  ASSERT_EQ(::stat(dir.File("new.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(LogTest, SecondOpenFailsAndKeepsTheFirstFile) {
  sink.Open(dir.File("a.log"));
  LogMsg(1, 1, "first", "");
  sink.Open(dir.File("b.log"));
  LogMsg(1, 1, "second", "");
  EXPECT_EQ(dir.Read("a.log"), "first\r\n");
  EXPECT_EQ(platform.console.err, "second\n");
  // A third open fails as well while a.log stays open.
  sink.Open(dir.File("c.log"));
  LogMsg(1, 1, "third", "");
  EXPECT_EQ(platform.console.err, "second\nthird\n");
  // The refused open must not even create its file.
  EXPECT_FALSE(dir.Exists("c.log"));
}

TEST_F(LogTest, UnopenableLogSendsMessagesToStandardError) {
  sink.Open(dir.File("no/such/dir/x.log"));
  LogMsg(1, 1, "msg", "");
  EXPECT_EQ(platform.console.err, "msg\n");
  // A later open that works makes the log healthy again.
  sink.Open(dir.File("ok.log"));
  LogMsg(1, 1, "logged", "");
  EXPECT_EQ(dir.Read("ok.log"), "logged\r\n");
  EXPECT_EQ(platform.console.err, "msg\n");
}

TEST_F(LogTest, WriteFailureSwitchesToStandardError) {
  // /dev/full opens normally but fails writes for lack of space, so the error shows only at the
  // first message, which must then appear whole on standard error.
  sink.Open("/dev/full");
  LogMsg(1, 1, "lost? no: ", "shown on stderr");
  LogMsg(1, 1, "next", "");
  EXPECT_EQ(platform.console.err, "lost? no: shown on stderr\nnext\n");
}

}  // namespace
}  // namespace prask
