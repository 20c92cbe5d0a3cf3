// Runs of the binary that do not end as planned: interrupted by SIGINT,
// SIGTERM or SIGHUP, beaten to the file by another program, or unable to
// flush their folder. The preload library (tests/testing/kill_at_call.cc)
// holds a run at a chosen system call, or fails one, so that each moment is
// met exactly, however loaded the machine is.
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/base/exit.h"
#include "tests/e2e/preloaded.h"
#include "tests/testing/app_samples.h"
#include "tests/testing/app_spawn.h"
#include "tests/testing/fakes.h"
#include "tests/testing/processes.h"

namespace prask {
namespace {

const char kIni[] = "[a]\r\nk=0\r\n";
const char kEdited[] = "[a]\r\nk=1\r\n";
const char kLockFile[] = ".prask.lock";

// How often a complete run of `args` in `dir` makes `call`.
long CallsOf(const std::string& call, const std::vector<std::string>& args, const std::string& dir,
             const std::vector<std::string>& env) {
  ScratchDir tally_dir;
  ChildSetup counted = Preloaded(dir, "PRASK_KILL_TALLY=" + tally_dir.File("tally"));
  for (const std::string& entry : env) counted.env.push_back(entry);
  if (RunToEnd(args, counted) != 0) return -1;
  std::istringstream in(ReadFileBytes(tally_dir.File("tally")));
  std::string name;
  long count = 0;
  while (in >> name >> count) {
    if (name == call) return count;
  }
  return -1;
}

// The names in `dir` but the lock file, which an interrupted run may leave
// (the next run there removes it).
std::vector<std::string> NamesBesideTheLock(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : NamesIn(dir)) {
    if (name != kLockFile) names.push_back(name);
  }
  return names;
}

TEST(Interrupted, ARunEndsByTheSignalAndLeavesOnlyWhatItWasToKeep) {
  struct Row {
    const char* name;
    int signal_number;
    std::vector<std::string> args;
    std::vector<std::string> left;  // the names in the folder afterwards
  } rows[] = {
      {"SIGTERM", SIGTERM, {"/!", "WIN.INI", "T.CMD"}, {"T.CMD", "WIN.INI", "tmp"}},
      {"SIGINT", SIGINT, {"/!", "WIN.INI", "T.CMD"}, {"T.CMD", "WIN.INI", "tmp"}},
      {"SIGHUP", SIGHUP, {"/!", "WIN.INI", "T.CMD"}, {"T.CMD", "WIN.INI", "tmp"}},
      {"SIGTERM, with /b: the backup stays",
       SIGTERM,
       {"/!", "/b", "WIN.INI", "T.CMD"},
       {"T.CMD", "WIN.INI", "WIN.bak", "tmp"}},
      {"SIGINT during a GRP edit: its files in TEMP go",
       SIGINT,
       {"/!", "/g", "G.GRP", "G.CMD"},
       {"G.CMD", "G.GRP", "T.CMD", "WIN.INI", "tmp"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.File("tmp").c_str(), 0700), 0);
    dir.Write("WIN.INI", kIni);
    dir.Write("T.CMD", "+[a]k=1\n");
    const std::string group = SampleGroup(3);
    if (row.args[1] == "/g") {
      dir.Write("G.GRP", group);
      dir.Write("G.CMD", "+[Item 0]IconNr=2\n");
    }
    // Held once it has written a temporary file (and made a backup), then
    // interrupted; the signal is handled as it goes on.
    ChildSetup setup = Preloaded(dir.path(), "PRASK_STOP_AT=write:1:after");
    setup.env.push_back("TEMP=" + dir.File("tmp"));
    PraskChild held(row.args, setup);
    ASSERT_TRUE(held.WaitForStop(kHangGuard)) << held.Err();
    bool temp_there = false;
    for (const std::string& name : NamesIn(dir.path())) temp_there = temp_there || IsReplacementTemp(name);
    for (const std::string& name : NamesIn(dir.File("tmp"))) temp_there = temp_there || IsGrpEditTemp(name);
    ASSERT_TRUE(temp_there) << "held before it made its files";
    ASSERT_EQ(::kill(held.pid(), row.signal_number), 0);
    held.Continue();
    EXPECT_TRUE(held.KilledBySignal(row.signal_number)) << held.Err();
    EXPECT_EQ(NamesBesideTheLock(dir.path()), row.left);
    EXPECT_EQ(NamesBesideTheLock(dir.File("tmp")), std::vector<std::string>{});
    EXPECT_EQ(dir.Read("WIN.INI"), kIni);
    if (dir.Exists("WIN.bak")) {
      EXPECT_EQ(dir.Read("WIN.bak"), kIni);
    }
    if (dir.Exists("G.GRP")) {
      EXPECT_TRUE(dir.Read("G.GRP") == group);
    }
  }
}

TEST(Interrupted, AnIgnoredHangupStaysIgnored) {
  // nohup starts a run with SIGHUP ignored: it is not the run's to end by.
  ScratchDir dir;
  dir.Write("WIN.INI", kIni);
  dir.Write("T.CMD", "+[a]k=1\n");
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
  PraskChild held({"/!", "WIN.INI", "T.CMD"}, Preloaded(dir.path(), "PRASK_STOP_AT=write:1:after"));
  ::sigaction(SIGHUP, &before, nullptr);
  ASSERT_TRUE(held.WaitForStop(kHangGuard)) << held.Err();
  ASSERT_EQ(::kill(held.pid(), SIGHUP), 0);
  held.Continue();
  EXPECT_EQ(held.Wait(), 0) << held.Err();
  EXPECT_EQ(dir.Read("WIN.INI"), kEdited);
}

TEST(ChangedMeanwhile, AFileAnotherProgramChangedAfterItWasReadIsNotReplaced) {
  struct Change {
    const char* name;
    void (*make)(const ScratchDir& dir, const std::string& file);
  } changes[] = {
      {"appended to", [](const ScratchDir& dir,
                         const std::string& file) { std::ofstream(dir.File(file), std::ios::app) << "x=2\r\n"; }},
      {"replaced by another file",
       [](const ScratchDir& dir, const std::string& file) {
         dir.Write("other", "another program's\r\n");
         ::rename(dir.File("other").c_str(), dir.File(file).c_str());
       }},
      {"written in place, its size the same",
       [](const ScratchDir& dir, const std::string& file) {
         std::string bytes = dir.Read(file);
         bytes[0] = bytes[0] == ';' ? '#' : ';';
         std::fstream(dir.File(file), std::ios::in | std::ios::out | std::ios::binary) << bytes;
       }},
      {"removed", [](const ScratchDir& dir, const std::string& file) { ::unlink(dir.File(file).c_str()); }},
  };
  struct Mode {
    const char* name;
    std::vector<std::string> args;
    std::string file;  // the file it replaces
    std::string err;
    int status;
  } modes[] = {
      {"an INI edit",
       {"/!", "/v1", "WIN.INI", "T.CMD"},
       "WIN.INI",
       "Changed by another program, not replaced: WIN.INI\n",
       kExitNotDone},
      {"a compile",
       {"/!", "/v1", "/c", "G.GRP", "G.GRI"},
       "G.GRP",
       "Changed by another program, not replaced: G.GRP\n",
       kExitNotDone},
      {"a decompile",
       {"/!", "/v1", "/d", "G.GRP", "OLD.GRI"},
       "OLD.GRI",
       "Changed by another program, not replaced: OLD.GRI\n",
       kExitNotDone},
  };
  for (const Mode& mode : modes) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(mode.name) + ", " + change.name);
      ScratchDir dir;
      dir.Write("WIN.INI", kIni);
      dir.Write("T.CMD", "+[a]k=1\n");
      dir.Write("G.GRP", SampleGroup(3));
      dir.Write("G.GRI", "[Group Info]\r\nPRGName=New\r\n");
      dir.Write("OLD.GRI", "; an older text\r\n[Group Info]\r\nPRGName=Old\r\n");
      // Written long ago, so that a change now shows in the time too.
      struct timeval long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
      ASSERT_EQ(::utimes(dir.File(mode.file).c_str(), long_ago), 0);
      // Held when its new content is written, before it is flushed and
      // put in place: the other program changes the file then.
      PraskChild held(mode.args, Preloaded(dir.path(), "PRASK_STOP_AT=fsync:1"));
      ASSERT_TRUE(held.WaitForStop(kHangGuard)) << held.Err();
      change.make(dir, mode.file);
      // What the folder is to hold: all of it but the run's own files.
      std::map<std::string, std::string> changed = FolderSnapshot(dir.path());
      for (auto it = changed.begin(); it != changed.end();) {
        const bool own = IsReplacementTemp(it->first) || it->first == kLockFile || it->first == "WIN.bak";
        it = own ? changed.erase(it) : std::next(it);
      }
      held.Continue();
      EXPECT_EQ(held.Wait(), mode.status);
      EXPECT_EQ(held.Err(), mode.err);
      EXPECT_EQ(FolderSnapshot(dir.path()), changed) << "the other program's change stands, and nothing is left";
    }
  }
}

TEST(FlushFailure, AFolderThatCannotBeFlushedAfterTheRenameFailsTheRun) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string target;
    std::string err;
    bool backup;  // WIN.bak stays, holding the old content
  } rows[] = {
      {"an INI edit", {"/!", "/v1", "sub/WIN.INI", "T.CMD"}, "sub/WIN.INI", "Flush failed: sub\n", true},
      {"an INI edit, with /b", {"/!", "/v1", "/b", "sub/WIN.INI", "T.CMD"}, "sub/WIN.INI", "Flush failed: sub\n", true},
      {"a compile", {"/!", "/v1", "/c", "sub/G.GRP", "G.GRI"}, "sub/G.GRP", "Flush failed: sub\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    const std::string group = SampleGroup(3);
    auto prepare = [&] {
      dir.Write("sub/WIN.INI", kIni);
      dir.Write("T.CMD", "+[a]k=1\n");
      dir.Write("sub/G.GRP", group);
      dir.Write("G.GRI", "[Group Info]\r\nPRGName=New\r\n");
      ::unlink(dir.File("sub/WIN.bak").c_str());
    };
    prepare();
    // The flush of the folder is the run's last.
    const long flushes = CallsOf("fsync", row.args, dir.path(), {});
    ASSERT_GT(flushes, 1);
    const std::string expected = dir.Read(row.target);
    prepare();
    std::string err;
    EXPECT_EQ(
        RunToEnd(row.args, Preloaded(dir.path(), "PRASK_FAIL_AT=fsync:" + std::to_string(flushes)), nullptr, &err),
        kExitNotDone);
    EXPECT_EQ(err, row.err + "Problem: Input/output error\n");
    EXPECT_TRUE(dir.Read(row.target) == expected) << "the new content is in place";
    if (row.backup) {
      EXPECT_EQ(dir.Read("sub/WIN.bak"), kIni) << "the old content stays under the backup name";
    } else {
      EXPECT_FALSE(dir.Exists("sub/WIN.bak"));
    }
  }
}

}  // namespace
}  // namespace prask
