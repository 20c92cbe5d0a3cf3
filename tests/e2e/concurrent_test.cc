// Eight runs of the binary edit the same INI file at the same time, each
// adding its own key, round after round. A rewrite holds the lock of the
// file's folder from reading the old content until the new content is in
// place, so every run reads what the run before it wrote and no key is ever
// lost.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>

#include "gtest/gtest.h"
#include "platform/platform.h"
#include "src/progman/grp_to_gri.h"
#include "tests/testing/app_samples.h"
#include "tests/testing/app_spawn.h"
#include "tests/testing/fakes.h"
#include "tests/testing/processes.h"

namespace prask {
namespace {

constexpr int kRuns = 8;
constexpr int kRounds = 20;

std::string AddedLine(int round, int run) {
  return "R" + std::to_string(round) + "P" + std::to_string(run) + "=added by run " + std::to_string(run);
}

std::string CmdName(int run) { return "P" + std::to_string(run) + ".CMD"; }

std::vector<std::string> CrlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

TEST(ConcurrentEdits, EveryRunsKeyIsThereAfterEveryRound) {
  struct Variant {
    const char* name;
    bool backup;
    bool symlink;  // the INI name is a link to a file in another folder;
                   // every second run names the file itself
  } variants[] = {
      {"plain", false, false},
      {"with /b", true, false},
      {"through a symbolic link", false, true},
  };
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    ScratchDir dir;
    const std::string original = SampleIni(200000);
    std::string target = "WIN.INI";
    if (variant.symlink) {
      ASSERT_EQ(::mkdir(dir.File("real").c_str(), 0755), 0);
      target = "real/target.ini";
      ASSERT_EQ(::symlink("real/target.ini", dir.File("WIN.INI").c_str()), 0);
    }
    dir.Write(target, original);
    ChildSetup setup;
    setup.cwd = dir.path();

    std::multiset<std::string> expected_added;
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      for (int run = 0; run < kRuns; ++run) {
        dir.Write(CmdName(run), "+[Last]" + AddedLine(round, run) + "\n");
      }
      // Every second round the test holds the lock while all runs start, so
      // that all of them are sure to queue up behind it; in the others they
      // are let go at the same moment and race for it.
      const bool held = round % 2 == 0;
      std::unique_ptr<FileLock> lock;
      if (held) {
        ASSERT_TRUE(NativePlatform().fs->LockForRewrite(dir.File("WIN.INI"), nullptr, &lock).ok);
      }
      StartGate gate;
      setup.gate = &gate;
      std::vector<std::unique_ptr<PraskChild>> children;
      for (int run = 0; run < kRuns; ++run) {
        std::string ini = variant.symlink && run % 2 == 1 ? target : "WIN.INI";
        std::vector<std::string> args = {"/!", "/v5", ini, CmdName(run)};
        if (variant.backup) args.push_back("/b");
        children.push_back(std::make_unique<PraskChild>(args, setup));
      }
      gate.Open();
      if (held) {
        // The CMD file is read before the lock is asked for.
        for (int run = 0; run < kRuns; ++run) {
          EXPECT_TRUE(children[static_cast<size_t>(run)]->WaitForErr("CMD-File  : " + CmdName(run) + "\n", kHangGuard));
        }
        for (auto& child : children) {
          EXPECT_TRUE(child->WaitForLockWait(kHangGuard)) << "a run did not wait for the lock: " << child->Err();
          EXPECT_EQ(child->Err().find("Rename to :"), std::string::npos) << "a run went past the lock";
        }
        lock.reset();
      }
      for (int run = 0; run < kRuns; ++run) {
        PraskChild& child = *children[static_cast<size_t>(run)];
        EXPECT_EQ(child.Wait(), 0);
        const std::string err = child.Err();
        EXPECT_EQ(err.find("failed"), std::string::npos) << err;
        EXPECT_NE(err.find("OutFile:"), std::string::npos) << err;
        expected_added.insert(AddedLine(round, run));
      }

      // The original lines first, then every added line once, the lines of
      // earlier rounds before those of this one.
      const std::string now = dir.Read(target);
      ASSERT_EQ(now.compare(0, original.size(), original), 0) << "the original content changed";
      std::vector<std::string> added = CrlfLines(now.substr(original.size()));
      EXPECT_EQ(std::multiset<std::string>(added.begin(), added.end()), expected_added);
      const std::string this_round = "R" + std::to_string(round) + "P";
      for (size_t i = 0; i + kRuns < added.size(); ++i) {
        EXPECT_NE(added[i].rfind(this_round, 0), 0u) << added[i] << " stands among earlier rounds' keys";
      }
      if (variant.backup) {
        // The last run read what the run before it wrote: everything but
        // its own line.
        ASSERT_FALSE(added.empty());
        const std::string last_line = added.back() + "\r\n";
        EXPECT_TRUE(dir.Read("WIN.bak") == now.substr(0, now.size() - last_line.size()));
      }
      if (::testing::Test::HasFailure()) break;
    }

    std::vector<std::string> names = {"WIN.INI"};
    for (int run = 0; run < kRuns; ++run) names.push_back(CmdName(run));
    if (variant.backup) names.push_back("WIN.bak");
    if (variant.symlink) {
      names.push_back("real");
      struct stat st;
      ASSERT_EQ(::lstat(dir.File("WIN.INI").c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode));
      EXPECT_EQ(NamesIn(dir.File("real")), std::vector<std::string>{"target.ini"});
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(NamesIn(dir.path()), names) << "no backup or temporary file is left";
  }
}

// The titles of the items of the group file at `path`.
std::multiset<std::string> GroupTitles(const std::string& path) {
  GrpGroup group;
  EXPECT_EQ(ReadGrpGroup(ReadFileBytes(path), &group), GrpReadResult::kOk);
  std::multiset<std::string> titles;
  for (const GrpGroupItem& item : group.Items) titles.insert(item.Title);
  return titles;
}

// A GRP edit reads the group file, edits it through a temporary file and
// writes it back; runs editing the same group file at the same time must
// not undo each other's edits.
TEST(ConcurrentEdits, EveryGrpEditsItemIsThereAfterEveryRound) {
  constexpr int kGrpRounds = 5;
  struct Variant {
    const char* name;
    bool temp_here;  // no TEMP or TMP: the temporary file goes beside the group file
  } variants[] = {{"temporary files in a folder of their own", false}, {"temporary files beside the group", true}};
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    ScratchDir dir;
    ASSERT_EQ(::mkdir(dir.File("tmp").c_str(), 0700), 0);
    dir.Write("G.GRP", SampleGroup(10));
    std::multiset<std::string> expected = GroupTitles(dir.File("G.GRP"));
    ChildSetup setup;
    setup.cwd = dir.path();
    setup.env = {"TEMP=" + (variant.temp_here ? std::string() : dir.File("tmp")), "TMP="};
    for (int round = 0; round < kGrpRounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      for (int run = 0; run < kRuns; ++run) {
        std::string title = "Added R" + std::to_string(round) + "P" + std::to_string(run);
        dir.Write(CmdName(run), "+[" + title + "]Command=NEW.EXE\n");
        expected.insert(title);
      }
      StartGate gate;
      setup.gate = &gate;
      std::vector<std::unique_ptr<PraskChild>> children;
      for (int run = 0; run < kRuns; ++run) {
        children.push_back(
            std::make_unique<PraskChild>(std::vector<std::string>{"/!", "/v1", "/g", "G.GRP", CmdName(run)}, setup));
      }
      gate.Open();
      for (auto& child : children) {
        EXPECT_EQ(child->Wait(), 0);
        EXPECT_EQ(child->Err(), "");
        EXPECT_EQ(child->Out(), "");
      }
      EXPECT_EQ(GroupTitles(dir.File("G.GRP")), expected);
      if (::testing::Test::HasFailure()) break;
    }
    EXPECT_TRUE(NamesIn(dir.File("tmp")).empty());
  }
}

// A compile replaces the whole group file; one that ran in the middle of a
// GRP edit of the same file would be undone when the edit writes back its
// result, so it waits for the edit's lock.
TEST(ConcurrentEdits, ACompileWaitsForAGrpEditOfTheSameFile) {
  ScratchDir dir;
  dir.Write("G.GRP", SampleGroup(10));
  dir.Write("NEW.GRP", SampleGroup(3));
  ChildSetup setup;
  setup.cwd = dir.path();
  ASSERT_EQ(RunToEnd({"/!", "/d", "NEW.GRP", "NEW.GRI"}, setup), 0);
  const std::string old_bytes = dir.Read("G.GRP");
  std::unique_ptr<FileLock> lock;  // as a GRP edit holds it
  ASSERT_TRUE(NativePlatform().fs->LockForEdit(dir.File("G.GRP"), nullptr, &lock).ok);
  ASSERT_TRUE(lock != nullptr);
  PraskChild compile({"/!", "/v1", "/c", "G.GRP", "NEW.GRI"}, setup);
  ASSERT_TRUE(compile.WaitForLockWait(kHangGuard)) << "the compile did not wait: " << compile.Err();
  EXPECT_TRUE(dir.Read("G.GRP") == old_bytes);
  lock.reset();
  EXPECT_EQ(compile.Wait(), 0);
  EXPECT_EQ(compile.Out(), "");
  EXPECT_EQ(GroupTitles(dir.File("G.GRP")), GroupTitles(dir.File("NEW.GRP")));
}

}  // namespace
}  // namespace prask
