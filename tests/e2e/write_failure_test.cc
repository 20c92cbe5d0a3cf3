// Runs of the binary whose new file cannot be written whole: the child may
// not grow any file beyond a limit (a full disk, for all it can tell). The
// file being rewritten keeps its content, a backup asked for stays, no
// temporary file is left, and the failure is reported with the system's
// text.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "gtest/gtest.h"
#include "tests/testing/app_samples.h"
#include "tests/testing/app_spawn.h"
#include "src/base/exit.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

const char kTooLarge[] = "\nProblem: File too large\n";

std::vector<std::string> Names(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteFailure, IniEditKeepsTheIniFileAndTheBackupAskedFor) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    bool older_backup;  // a backup of an earlier run stands before the edit
  } rows[] = {
      {"without /b", {"/!", "/v1", "WIN.INI", "SETUP.CMD"}, false},
      {"with /b", {"/!", "/v1", "/b", "WIN.INI", "SETUP.CMD"}, false},
      {"over an older backup, which stays", {"/!", "/v1", "WIN.INI", "SETUP.CMD"}, true},
      {"over an older backup, with /b", {"/!", "/v1", "/b", "WIN.INI", "SETUP.CMD"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    const std::string ini = SampleIni(200000);
    dir.Write("WIN.INI", ini);
    dir.Write("SETUP.CMD", "+[S0]K1=changed\n+[Last]Added=1\n");
    if (row.older_backup) dir.Write("WIN.bak", "an older backup");
    ChildSetup setup;
    setup.cwd = dir.path();
    setup.file_size_limit = 16384;
    std::string out, err;
    EXPECT_EQ(RunToEnd(row.args, setup, &out, &err), kExitNotDone);
    EXPECT_EQ(err, std::string("Write file failed: WIN.INI") + kTooLarge);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(dir.Read("WIN.INI") == ini);
    // Without /b an older file of the backup name is not the run's to
    // replace, and a backup it made for the time of the edit goes again.
    const bool with_b = row.args[2] == "/b";
    if (with_b || row.older_backup) {
      EXPECT_TRUE(dir.Read("WIN.bak") == (with_b ? ini : "an older backup"))
          << "the backup holds the content the edit read";
      EXPECT_EQ(NamesIn(dir.path()), Names({"SETUP.CMD", "WIN.INI", "WIN.bak"}));
    } else {
      EXPECT_EQ(NamesIn(dir.path()), Names({"SETUP.CMD", "WIN.INI"}));
    }
  }
}

// A GRP edit writes three files one after the other: the temporary GRI
// file, its edited form, the group file. A limit between their sizes makes
// each step in turn the one that fails.
TEST(WriteFailure, GrpEditStopsAtTheStepThatCannotWriteAndKeepsTheGroupFile) {
  const std::string grp = SampleGroup(10);
  // New items with short names and no keys make a group file larger than
  // the GRI text it comes from.
  std::string cmd;
  for (int i = 0; i < 600; ++i) cmd += "+[N" + std::to_string(i) + "]IconNr=1\n";

  // The sizes of the three files, from runs without a limit.
  ScratchDir probe;
  probe.Write("G.GRP", grp);
  probe.Write("G.CMD", cmd);
  ChildSetup free_run;
  free_run.cwd = probe.path();
  ASSERT_EQ(RunToEnd({"/!", "/d", "G.GRP", "G.GRI"}, free_run), 0);
  const size_t decompiled = probe.Read("G.GRI").size();
  ASSERT_EQ(RunToEnd({"/!", "G.GRI", "G.CMD"}, free_run), 0);
  const size_t edited = probe.Read("G.GRI").size();
  ASSERT_EQ(RunToEnd({"/!", "/c", "G.GRP", "G.GRI"}, free_run), 0);
  const size_t compiled = probe.Read("G.GRP").size();
  ASSERT_LT(decompiled, edited);
  ASSERT_LT(edited, compiled);

  struct Row {
    const char* name;
    size_t limit;
    bool backup;
    bool names_temp;          // the message names the temporary file (else G.GRP)
    const char* reached;      // the progress line of the failing step (level 5)
    const char* not_reached;  // that of the step after it
  } rows[] = {
      {"the decompile", decompiled / 2, false, true, "GRP-DC-GRP: ", "INI-Scan  : "},
      {"the edit of the temporary file", (decompiled + edited) / 2, false, true, "INI-Scan  : ", "GRP-CO-GRP: "},
      {"the compile", (edited + compiled) / 2, false, false, "GRP-CO-GRP: ", nullptr},
      {"the compile, with /b", (edited + compiled) / 2, true, false, "GRP-CO-GRP: ", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.File("tmp").c_str(), 0700), 0);
    dir.Write("G.GRP", grp);
    dir.Write("G.CMD", cmd);
    ChildSetup setup;
    setup.cwd = dir.path();
    setup.env = {"TEMP=" + dir.File("tmp")};
    setup.file_size_limit = static_cast<long long>(row.limit);
    std::vector<std::string> args = {"/!", "/v1", "/g", "G.GRP", "G.CMD"};
    if (row.backup) args.push_back("/b");
    std::string out, err;
    EXPECT_EQ(RunToEnd(args, setup, &out, &err), kExitNotDone);
    EXPECT_EQ(out, "");
    const std::string head = "Write file failed: ";
    if (row.names_temp) {
      const std::string temp_head = head + dir.File("tmp") + "/";
      ASSERT_EQ(err.rfind(temp_head, 0), 0u) << err;
      const size_t name_end = err.find('\n');
      EXPECT_TRUE(IsGrpEditTemp(err.substr(temp_head.size(), name_end - temp_head.size()))) << err;
      EXPECT_EQ(err.substr(name_end), kTooLarge);
    } else {
      EXPECT_EQ(err, head + "G.GRP" + kTooLarge);
    }
    EXPECT_TRUE(dir.Read("G.GRP") == grp);
    if (row.backup) {
      EXPECT_TRUE(dir.Read("G.GRb") == grp);
      EXPECT_EQ(NamesIn(dir.path()), Names({"G.CMD", "G.GRP", "G.GRb", "tmp"}));
    } else {
      EXPECT_EQ(NamesIn(dir.path()), Names({"G.CMD", "G.GRP", "tmp"}));
    }
    EXPECT_TRUE(NamesIn(dir.File("tmp")).empty()) << "the temporary file and its backup are removed";

    // The same run with progress shows which step failed.
    args[1] = "/v5";
    std::string progress;
    EXPECT_EQ(RunToEnd(args, setup, nullptr, &progress), kExitNotDone);
    EXPECT_NE(("\n" + progress).find(std::string("\n") + row.reached), std::string::npos) << progress;
    if (row.not_reached != nullptr) {
      EXPECT_EQ(progress.find(row.not_reached), std::string::npos) << progress;
    }
    if (!row.names_temp) {
      EXPECT_NE(progress.find(err), std::string::npos) << progress;
    }
    EXPECT_EQ(progress.substr(progress.size() - std::strlen(kTooLarge)), kTooLarge) << progress;
    EXPECT_TRUE(dir.Read("G.GRP") == grp);
  }
}

TEST(WriteFailure, GriCompileKeepsTheGroupFile) {
  const std::string old_grp = SampleGroup(5);
  const std::string gri = SampleBulkyGri(200, 0);
  for (bool backup : {false, true}) {
    SCOPED_TRACE(backup ? "with /b" : "without /b");
    ScratchDir dir;
    dir.Write("G.GRP", old_grp);
    dir.Write("NEW.GRI", gri);
    ChildSetup setup;
    setup.cwd = dir.path();
    setup.file_size_limit = 4096;
    std::vector<std::string> args = {"/!", "/v1", "/c", "G.GRP", "NEW.GRI"};
    if (backup) args.push_back("/b");
    std::string out, err;
    EXPECT_EQ(RunToEnd(args, setup, &out, &err), kExitNotDone);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, std::string("Write file failed: G.GRP") + kTooLarge);
    EXPECT_TRUE(dir.Read("G.GRP") == old_grp);
    if (backup) {
      EXPECT_TRUE(dir.Read("G.GRb") == old_grp);
      EXPECT_EQ(NamesIn(dir.path()), Names({"G.GRP", "G.GRb", "NEW.GRI"}));
    } else {
      EXPECT_EQ(NamesIn(dir.path()), Names({"G.GRP", "NEW.GRI"}));
    }
  }
}

TEST(WriteFailure, DecompileKeepsTheGriFile) {
  ScratchDir dir;
  dir.Write("G.GRP", SampleGroup(200));
  const std::string old_gri = "; an older GRI text\r\n[Group Info]\r\nPRGName=Old\r\n";
  dir.Write("G.GRI", old_gri);
  ChildSetup setup;
  setup.cwd = dir.path();
  setup.file_size_limit = 4096;
  std::string out, err;
  EXPECT_EQ(RunToEnd({"/!", "/v1", "/d", "G.GRP", "G.GRI"}, setup, &out, &err), kExitNotDone);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, std::string("Write file failed: G.GRI") + kTooLarge);
  EXPECT_EQ(dir.Read("G.GRI"), old_gri);
  EXPECT_EQ(NamesIn(dir.path()), Names({"G.GRI", "G.GRP"}));
}

}  // namespace
}  // namespace prask
