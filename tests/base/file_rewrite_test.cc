// The rewrite unit on a file system held in memory that fails on cue:
// every failure leaves the target as it was, with no stray file; new
// content equal to the old leaves the target untouched; each backup policy;
// the folder's lock and the leftovers of stopped runs; and --check's
// overlay meets the very calls a real run makes.
#include "src/base/file_rewrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forwarding_fs.h"
#include "platform/overlay_fs.h"
#include "src/base/exit.h"
#include "tests/testing/fakes.h"
#include "tests/testing/memory_fs.h"

namespace prask {
namespace {

// kNew is kOld with each "old" turned into "new", so a rewrite made from the old lines and one
// that writes kNew whole must end in the same bytes. That lets one expectation serve every Writer.
const char kTarget[] = "dir/T.INI";
const char kBackup[] = "dir/T.bak";
const char kOld[] = "[a]\r\nk=old\r\nj=old\r\n";
const char kNew[] = "[a]\r\nk=new\r\nj=new\r\n";

// The texts returned here are part of the expected lines in the tables below, and some tests
// filter on them as prefixes. Changing one means changing those as well.
const char* StepName(RewriteStep step) {
  switch (step) {
    case RewriteStep::kRemoveOlderBackup:
      return "RemoveOlderBackup";
    case RewriteStep::kMakeBackup:
      return "MakeBackup";
    case RewriteStep::kReadOld:
      return "ReadOld";
    case RewriteStep::kBegin:
      return "Begin";
    case RewriteStep::kCommit:
      return "Commit";
    case RewriteStep::kRemoveBackup:
      return "RemoveBackup";
  }
  return "?";
}

// What a rewrite's observer heard, a line per step.
class Heard : public RewriteObserver {
 public:
  // A plain step becomes its name and the file, as in "MakeBackup dir/T.bak".
  void Starting(RewriteStep step, const std::string& name) override {
    lines.push_back(std::string(StepName(step)) + " " + name);
  }
  // The step was announced by Starting before it failed, so a failure adds a second line: "Begin
  // dir/T.INI", then "failed Begin dir/T.INI: Read-only file system".
  void Failed(RewriteStep step, const std::string& name, const Status& status) override {
    lines.push_back("failed " + std::string(StepName(step)) + " " + name + ": " + status.error);
  }
  void Refused(Failure why, const std::string& name, const std::string& problem) override {
    // The array is indexed by the numeric value of Failure, so its order must follow that enum. A
    // new kind of failure needs its word here, or the index runs past the end.
    const char* kinds[] = {"system", "link", "not regular", "changed", "flush"};
    // The problem is added only when there is one: a file that is not regular gives "refused not
    // regular dir/T.INI" with no colon after it.
    lines.push_back("refused " + std::string(kinds[static_cast<int>(why)]) + " " + name +
                    (problem.empty() ? "" : ": " + problem));
  }
  void NotKeptOf(const std::string& name, const NotKept& what) override {
    lines.push_back("not kept " + name + (what.owner ? " owner" : "") + (what.attributes ? " attributes" : ""));
  }
  std::vector<std::string> lines;
};

// With keep false the backup stands only while the rewrite runs. An empty name means that no
// backup is made, whatever the policy.
BackupPlan Plan(BackupPolicy policy, bool keep, const std::string& name = kBackup) {
  BackupPlan plan;
  plan.policy = policy;
  plan.name = name;
  plan.keep = keep;
  return plan;
}

// How the new content is given.
enum class Writer {
  kFromOldLines,  // made line by line from the old lines ("old" becomes "new"), as an INI edit makes it
  kWithoutOld,    // kNew written without reading the old content (/n)
  kInOnePiece,    // kNew as one piece (a group file)
};

// One rewrite of kTarget: the backup as `plan` says, the new content as
// `writer` gives it. False when a step failed, or reading the old lines did.
bool Rewrite(FileSystem& fs, const BackupPlan& plan, Writer writer, Heard* heard, bool* unchanged = nullptr,
             const std::string& whole = kNew) {
  // The constructor takes the folder's lock and clears leftovers. The object lives until this
  // function returns, so each early return below also rolls back what was begun and frees the lock
  // before the caller looks at the files.
  FileRewrite rewrite(fs, kTarget, heard);
  BackupOutcome outcome;
  // The backup comes before Begin, so that the old content already stands under its second name
  // when the new content is started.
  if (!rewrite.MakeBackup(plan, &outcome)) return false;
  // ReplaceWith begins and commits by itself, and only after it has found that the content
  // differs. Calling Begin first would make a temporary file even for equal content.
  if (writer == Writer::kInOnePiece) return rewrite.ReplaceWith(whole, unchanged);
  if (!rewrite.Begin()) return false;
  // A target that does not exist has no old lines to read, so this writer then falls through to
  // writing `whole`.
  if (writer == Writer::kFromOldLines && rewrite.target_exists()) {
    LineReader* lines = nullptr;
    if (!rewrite.OpenOldLines(&lines)) return false;
    std::string line;
    while (lines->ReadLine(&line)) WriteLine(rewrite.out(), ReplaceAll(line, "old", "new"));
    // ReadLine gives false at the end and also when reading fails. Without this question a file
    // cut short by a read error would be committed over the target.
    if (!lines->status().ok) return false;
  } else {
    // The result of Write is not looked at here. The test of failing calls relies on Commit to
    // report an earlier write error, since a run that says it is done must have left kNew.
    rewrite.out().Write(whole);
  }
  // The rewrite is still alive here. Its destructor runs after the result is known, so callers see
  // the final state of backup and lock.
  return rewrite.Commit(unchanged);
}

// A folder "dir" that holds T.INI (kOld, mode 0640) and, when given, an
// older file under the backup name.
void Prepare(MemoryFileSystem& fs, const std::optional<std::string>& older_backup = std::nullopt) {
  fs.MakeDirectory("dir");
  // The mode 0640 is there to be checked later: the replaced target and a backup made by copying
  // must both still have it.
  fs.Write(kTarget, kOld, 0640);
  if (older_backup) fs.Write(kBackup, *older_backup);
}

// Each row is run again and again with a fault placed one call later each time, until a run ends
// without meeting its fault. So every file system call of the rewrite fails once, without the test
// knowing how many there are.
TEST(FileRewriteTest, EveryFailureLeavesTheTargetAsItWasAndNoStrayFile) {
  struct Row {
    const char* name;
    BackupPlan plan;
    Writer writer;
    std::optional<std::string> older_backup;
  } rows[] = {
      {"no backup", Plan(BackupPolicy::kNone, true), Writer::kFromOldLines, std::nullopt},
      {"a backup while the rewrite runs", Plan(BackupPolicy::kIfNameFree, false), Writer::kFromOldLines, std::nullopt},
      {"an older file under the backup name stays", Plan(BackupPolicy::kIfNameFree, false), Writer::kFromOldLines,
       "older"},
      {"a backup replacing an older one", Plan(BackupPolicy::kReplacing, true), Writer::kFromOldLines, "older"},
      {"a kept backup, the old content not read", Plan(BackupPolicy::kIfNameFree, true), Writer::kWithoutOld,
       std::nullopt},
      {"the content in one piece", Plan(BackupPolicy::kIfNameFree, true), Writer::kInOnePiece, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int failed_runs = 0;
    // The loop has no condition of its own. If a rewrite makes 20 calls, runs 1 to 20 each meet a
    // fault, and run 21 meets none and ends the loop at the break.
    for (long nth = 1;; ++nth) {
      SCOPED_TRACE("the call that fails: " + std::to_string(nth));
      // A bound for a rewrite that keeps making further calls, which would otherwise loop without
      // end.
      ASSERT_LT(nth, 500) << "the faults never run out";
      MemoryFileSystem fs;
      Prepare(fs, row.older_backup);
      // The inode tells a target left alone from one replaced by a new file with the same bytes,
      // which comparing the content could not.
      const long inode = fs.Inode(kTarget);
      fs.FailCall(nth);
      Heard heard;
      const bool done = Rewrite(fs, row.plan, row.writer, &heard);
      // Rewrite has returned, so its FileRewrite is gone, and the lock must be free even when the
      // failing call came in the middle.
      EXPECT_FALSE(fs.RewriteLocked(kTarget));
      for (const std::string& name : fs.FileNames()) {
        EXPECT_TRUE(name == kTarget || name == kBackup) << "stray file " << name;
      }
      if (fs.Read(kBackup)) {
        // A backup made stays, also when the rewrite fails; an older file
        // under its name is only ever replaced by the old content.
        EXPECT_TRUE(*fs.Read(kBackup) == kOld || fs.Read(kBackup) == row.older_backup) << *fs.Read(kBackup);
      }
      // No fault met means that nth lies beyond the last call. This run is the plain success case:
      // new content, old mode.
      if (!fs.FaultMet()) {
        EXPECT_TRUE(done) << "a run without a fault failed";
        EXPECT_EQ(fs.Read(kTarget), kNew);
        EXPECT_EQ(fs.Mode(kTarget), 0640u);
        break;
      }
      if (done) {
        // A failure the rewrite may let pass: the lock, the comparison's
        // reading, the removal of a backup that was not to be kept.
        EXPECT_EQ(fs.Read(kTarget), kNew);
      } else {
        // A rewrite that reports failure must have failed before the rename, so both the content
        // and the inode are still the old ones.
        ++failed_runs;
        EXPECT_EQ(fs.Read(kTarget), kOld);
        EXPECT_EQ(fs.Inode(kTarget), inode) << "the target was replaced";
      }
    }
    // Guards against a row that passes without testing anything, as it would if each fault were
    // swallowed and every run reported success.
    EXPECT_GT(failed_runs, 0);
  }
}

TEST(FileRewriteTest, NewContentEqualToTheOldLeavesTheTargetUntouched) {
  // The text holds no "old", so the line by line writer changes nothing in it. The other writers
  // are given it whole, and thus all three produce equal content.
  const std::string same = "[a]\r\nk=1\r\n";
  struct Row {
    const char* name;
    BackupPlan plan;
    Writer writer;
    std::vector<std::string> names;  // afterwards
    // No row expects a Commit line: the comparison comes before that step is announced, and equal
    // content ends the rewrite there.
    std::vector<std::string> heard;
  } rows[] = {
      {"from the old lines, no backup",
       Plan(BackupPolicy::kNone, true),
       Writer::kFromOldLines,
       {kTarget},
       {"Begin dir/T.INI"}},
      {"a backup while the rewrite runs goes again",
       Plan(BackupPolicy::kIfNameFree, false),
       Writer::kFromOldLines,
       {kTarget},
       {"MakeBackup dir/T.bak", "Begin dir/T.INI", "RemoveBackup dir/T.bak"}},
      {"a kept backup is made as always",
       Plan(BackupPolicy::kReplacing, true),
       Writer::kWithoutOld,
       {kTarget, kBackup},
       {"MakeBackup dir/T.bak", "Begin dir/T.INI"}},
      {"in one piece, no temporary file is even made",
       Plan(BackupPolicy::kNone, true),
       Writer::kInOnePiece,
       {kTarget},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem fs;
    fs.MakeDirectory("dir");
    fs.Write(kTarget, same, 0600);
    // Taken before the rewrite, to show afterwards that the target is still the same file and not
    // an equal one put in its place.
    const long inode = fs.Inode(kTarget);
    Heard heard;
    bool unchanged = false;
    EXPECT_TRUE(Rewrite(fs, row.plan, row.writer, &heard, &unchanged, same));
    EXPECT_TRUE(unchanged);
    EXPECT_EQ(fs.Inode(kTarget), inode);
    EXPECT_EQ(fs.Read(kTarget), same);
    EXPECT_EQ(fs.FileNames(), row.names);
    EXPECT_EQ(heard.lines, row.heard);
    // Only the row with a kept backup gets here. As the target was not replaced, both names still
    // lead to one inode.
    if (fs.Read(kBackup)) {
      EXPECT_EQ(fs.Inode(kBackup), inode) << "the backup is a link to the file";
    }
  }
}

// A folder that can be read but not written.
class ReadOnlyFolder : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Fails the first step that needs to write in the folder, while reading still goes through to
  // the memory file system.
  Status BeginReplace(const std::string&, std::unique_ptr<Replacement>*) override {
    return Status::Error("Read-only file system");
  }
};

// Both halves use a folder that refuses new files. Writing kOld over kOld succeeds, as it stops at
// the comparison; writing kNew has to begin a replacement and fails there.
TEST(FileRewriteTest, ContentInOnePieceThatIsThereAlreadyNeedsNoWrite) {
  MemoryFileSystem memory;
  Prepare(memory);
  ReadOnlyFolder fs(&memory);
  Heard heard;
  bool unchanged = false;
  EXPECT_TRUE(Rewrite(fs, Plan(BackupPolicy::kNone, true), Writer::kInOnePiece, &heard, &unchanged, kOld));
  EXPECT_TRUE(unchanged);
  EXPECT_TRUE(heard.lines.empty());
  EXPECT_FALSE(Rewrite(fs, Plan(BackupPolicy::kNone, true), Writer::kInOnePiece, &heard, &unchanged, kNew));
  // `heard` is shared by both calls, so these two lines also show that the first call added none.
  EXPECT_EQ(heard.lines,
            (std::vector<std::string>{"Begin dir/T.INI", "failed Begin dir/T.INI: Read-only file system"}));
  EXPECT_EQ(memory.Read(kTarget), kOld);
}

// Links cannot be made (a file system without them).
class NoLinks : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Making a backup first tries a link. Refusing it here forces the fall back to a copy, which has
  // an inode of its own.
  Status Link(const std::string&, const std::string&) override { return Status::Error("Operation not permitted"); }
};

TEST(FileRewriteTest, EachBackupPolicy) {
  enum class Before { kNothing, kOlderFile, kSecondName, kFolder };
  // kNone means that no file content can be read under the name. It therefore also covers the rows
  // where a folder stands there and stays.
  enum class Backup { kNone, kOlder, kLink, kCopy };  // what stands under the backup name afterwards
  struct Row {
    const char* name;
    BackupPlan plan;
    Before before;
    bool links;
    bool done;
    BackupOutcome outcome;
    Backup backup;
    std::vector<std::string> heard;  // of the backup steps
  } rows[] = {
      {"none asked",
       Plan(BackupPolicy::kNone, true),
       Before::kNothing,
       true,
       true,
       BackupOutcome::kNone,
       Backup::kNone,
       {}},
      {"no name",
       Plan(BackupPolicy::kReplacing, true, ""),
       Before::kNothing,
       true,
       true,
       BackupOutcome::kNone,
       Backup::kNone,
       {}},
      {"a link",
       Plan(BackupPolicy::kIfNameFree, true),
       Before::kNothing,
       true,
       true,
       BackupOutcome::kMade,
       Backup::kLink,
       {"MakeBackup dir/T.bak"}},
      {"a copy where no link can be made",
       Plan(BackupPolicy::kIfNameFree, true),
       Before::kNothing,
       false,
       true,
       BackupOutcome::kMade,
       Backup::kCopy,
       {"MakeBackup dir/T.bak"}},
      {"not kept",
       Plan(BackupPolicy::kIfNameFree, false),
       Before::kNothing,
       true,
       true,
       BackupOutcome::kMade,
       Backup::kNone,
       {"MakeBackup dir/T.bak", "RemoveBackup dir/T.bak"}},
      {"the name taken: what is there stays",
       Plan(BackupPolicy::kIfNameFree, false),
       Before::kOlderFile,
       true,
       true,
       BackupOutcome::kNameInUse,
       Backup::kOlder,
       {}},
      {"the name taken by a folder",
       Plan(BackupPolicy::kIfNameFree, true),
       Before::kFolder,
       true,
       true,
       BackupOutcome::kNameInUse,
       Backup::kNone,
       {}},
      {"replacing an older backup",
       Plan(BackupPolicy::kReplacing, true),
       Before::kOlderFile,
       true,
       true,
       BackupOutcome::kMade,
       Backup::kLink,
       {"RemoveOlderBackup dir/T.bak", "MakeBackup dir/T.bak"}},
      {"replacing a second name of the file",
       Plan(BackupPolicy::kReplacing, true),
       Before::kSecondName,
       true,
       true,
       BackupOutcome::kMade,
       Backup::kLink,
       {"RemoveOlderBackup dir/T.bak", "MakeBackup dir/T.bak"}},
      {"a folder cannot be replaced",
       Plan(BackupPolicy::kReplacing, true),
       Before::kFolder,
       true,
       false,
       BackupOutcome::kNone,
       Backup::kNone,
       {"RemoveOlderBackup dir/T.bak", "failed RemoveOlderBackup dir/T.bak: Is a directory"}},
      {"the target's own name",
       Plan(BackupPolicy::kReplacing, true, kTarget),
       Before::kNothing,
       true,
       true,
       BackupOutcome::kOwnName,
       Backup::kNone,
       {}},
  };
  // Each row sets up what stands under the backup name, runs one whole rewrite, and then checks
  // the outcome, the steps heard and what the name leads to.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem memory;
    Prepare(memory);
    const long inode = memory.Inode(kTarget);
    if (row.before == Before::kOlderFile) memory.Write(kBackup, "older");
    // A hard link: the backup name already leads to the target's own inode. Replacing it takes
    // away one name and makes it again, and the content must survive that.
    if (row.before == Before::kSecondName) {
      ASSERT_TRUE(memory.Link(kTarget, kBackup).ok);
    }
    if (row.before == Before::kFolder) memory.MakeDirectory(kBackup);
    const long older_inode = memory.Inode(kBackup);
    NoLinks no_links(&memory);
    // The cast gives both branches of the conditional a common type; without it the two unrelated
    // classes could not stand in one expression. The checks below read `memory` directly in either
    // case.
    FileSystem& fs = row.links ? static_cast<FileSystem&>(memory) : no_links;
    Heard heard;
    BackupOutcome outcome = BackupOutcome::kNone;
    bool done = false;
    {
      // The block ends before the checks, so that anything the destructor does to the backup has
      // happened by then.
      FileRewrite rewrite(fs, kTarget, &heard);
      done = rewrite.MakeBackup(row.plan, &outcome);
      // Old content is read from old_name. That is the backup once one was made, and the target
      // itself for each other outcome, a taken name and the target's own name included.
      EXPECT_EQ(rewrite.old_name(), outcome == BackupOutcome::kMade ? kBackup : kTarget);
      // A refused backup ends the rewrite before Begin, and the target keeps kOld. Of these rows
      // only the folder that cannot be replaced takes this way.
      if (done) {
        ASSERT_TRUE(rewrite.Begin());
        rewrite.out().Write(kNew);
        ASSERT_TRUE(rewrite.Commit());
      }
    }
    EXPECT_EQ(done, row.done);
    EXPECT_EQ(outcome, row.outcome);
    EXPECT_EQ(memory.Read(kTarget), done ? kNew : kOld);
    heard.lines.erase(std::remove_if(heard.lines.begin(), heard.lines.end(),
                                     [](const std::string& line) {
                                       // rfind with position 0 can match only at the start, which
                                       // makes it a test for a prefix. Begin and Commit are the
                                       // same for each successful row and are left out of the
                                       // table.
                                       return line.rfind("Begin ", 0) == 0 || line.rfind("Commit ", 0) == 0;
                                     }),
                      heard.lines.end());
    EXPECT_EQ(heard.lines, row.heard);
    switch (row.backup) {
      case Backup::kNone:
        EXPECT_FALSE(memory.Read(kBackup).has_value());
        break;
      case Backup::kOlder:
        EXPECT_EQ(memory.Read(kBackup), "older");
        // The same inode as before the rewrite: the older file was not removed and written again
        // with equal content.
        EXPECT_EQ(memory.Inode(kBackup), older_inode);
        break;
      case Backup::kLink:
        EXPECT_EQ(memory.Read(kBackup), kOld);
        // The commit put a new file under the target's name, so the backup is now the holder of
        // the old inode.
        EXPECT_EQ(memory.Inode(kBackup), inode);
        break;
      case Backup::kCopy:
        EXPECT_EQ(memory.Read(kBackup), kOld);
        EXPECT_NE(memory.Inode(kBackup), inode);
        // A copy is a new file, so the mode has to be carried over to it; a link shares it from
        // the start.
        EXPECT_EQ(memory.Mode(kBackup), 0640u);
        break;
    }
  }
}

// With no old content to save, even the replacing policy must leave the older backup alone;
// removing it would lose the only copy there is.
TEST(FileRewriteTest, AMissingTargetGetsNoBackupAndIsMade) {
  MemoryFileSystem fs;
  fs.MakeDirectory("dir");
  fs.Write(kBackup, "older");
  Heard heard;
  // Starts as true so that the check below proves the rewrite set it to false.
  bool unchanged = true;
  EXPECT_TRUE(Rewrite(fs, Plan(BackupPolicy::kReplacing, true), Writer::kWithoutOld, &heard, &unchanged));
  EXPECT_FALSE(unchanged);
  EXPECT_EQ(fs.Read(kTarget), kNew);
  EXPECT_EQ(fs.Read(kBackup), "older");
  // No folder to make it in.
  MemoryFileSystem empty;
  // This file system lacks the folder "dir", so no new file can be made beside the target.
  EXPECT_FALSE(Rewrite(empty, Plan(BackupPolicy::kNone, true), Writer::kInOnePiece, &heard));
  EXPECT_TRUE(empty.FileNames().empty());
}

TEST(FileRewriteTest, LeftoversOfStoppedRunsGoButNeverThoseOfALiveOne) {
  MemoryFileSystem fs;
  Prepare(fs);
  // Each name misses the pattern of a leftover in one way: a letter after the digits, no digits,
  // another target, no leading dot, another folder. A looser match would delete files that belong
  // to someone else.
  const std::vector<std::string> others = {"dir/.T.INI.prask-12x", "dir/.T.INI.prask-", "dir/.OTHER.INI.prask-1",
                                           "dir/T.INI.prask-1", ".T.INI.prask-1"};
  for (const std::string& name : others) fs.Write(name, "not a leftover of T.INI");
  fs.Write("dir/.T.INI.prask-0012345", "left by a stopped run");
  {
    // Constructing the rewrite is enough to lock the folder and remove the leftover; Begin has not
    // been called yet. A null observer is allowed.
    FileRewrite first(fs, kTarget, nullptr);
    EXPECT_TRUE(fs.RewriteLocked(kTarget));
    EXPECT_FALSE(fs.Read("dir/.T.INI.prask-0012345").has_value());
    ASSERT_TRUE(first.Begin());
    ASSERT_TRUE(first.out().Write(kNew).ok);
    // Counted while the first rewrite's temporary file exists. That file has a leftover's kind of
    // name, and only the lock tells the second rewrite that its owner is still running.
    const size_t with_temp = fs.FileNames().size();
    {
      // A second rewrite of the same folder cannot have the lock while the
      // first holds it: it removes nothing.
      FileRewrite second(fs, kTarget, nullptr);
      // The count is the same, so the live temporary file was spared, and the commit that follows
      // can still use it.
      EXPECT_EQ(fs.FileNames().size(), with_temp);
    }
    EXPECT_TRUE(first.Commit());
  }
  EXPECT_FALSE(fs.RewriteLocked(kTarget));
  EXPECT_EQ(fs.Read(kTarget), kNew);
  for (const std::string& name : others) EXPECT_TRUE(fs.Read(name).has_value()) << name;
  // The five other names and the target: six files, with neither the leftover nor a temporary file
  // among them.
  EXPECT_EQ(fs.FileNames().size(), others.size() + 1);
}

// Stops a rewrite halfway, once by leaving the scope and once by an exception, each with and
// without a backup to keep. The destructor alone has to clean up.
TEST(FileRewriteTest, WhatIsNotCommittedIsRolledBackAlsoWhileUnwinding) {
  for (bool unwinding : {false, true}) {
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::string(unwinding ? "unwinding" : "an early return") +
                   (keep ? ", a backup to keep" : ", a backup for the time of the rewrite"));
      MemoryFileSystem fs;
      Prepare(fs);
      const long inode = fs.Inode(kTarget);
      try {
        FileRewrite rewrite(fs, kTarget, nullptr);
        BackupOutcome outcome;
        ASSERT_TRUE(rewrite.MakeBackup(Plan(BackupPolicy::kIfNameFree, keep), &outcome));
        ASSERT_TRUE(rewrite.Begin());
        LineReader* lines = nullptr;
        ASSERT_TRUE(rewrite.OpenOldLines(&lines));
        std::string line;
        // One of the three old lines is read, so the rewrite is given up while its reader is still
        // open.
        ASSERT_TRUE(lines->ReadLine(&line));
        rewrite.out().Write("half of it");
        EXPECT_EQ(fs.FileNames().size(), 3u) << "target, backup and the new content beside them";
        // The exception destroys `rewrite` on its way to the handler. Without it the end of the
        // try block does the same, and the checks below hold for both.
        if (unwinding) throw ProgramEnd{4};
      } catch (const ProgramEnd&) {
      }
      EXPECT_EQ(fs.Read(kTarget), kOld);
      EXPECT_EQ(fs.Inode(kTarget), inode);
      // The target holds the old content: only a backup to keep stays.
      EXPECT_EQ(fs.FileNames(),
                keep ? (std::vector<std::string>{kTarget, kBackup}) : std::vector<std::string>{kTarget});
      EXPECT_FALSE(fs.RewriteLocked(kTarget));
    }
  }
}

// A file system in memory where something stands in the target's way, as
// the real ones tell it: a link not followed, a file that is no regular
// one, another program's change before the rename, a folder that cannot be
// flushed after it, an owner that cannot be given back.
class InTheWay : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // kSystem stands for "nothing armed" in both Failure fields, so a fresh object just forwards its
  // calls.
  Failure identify = Failure::kSystem;  // kLinkNotFollowed: Identify fails so
  bool special = false;                 // Identify finds a FIFO
  Failure commit = Failure::kSystem;    // kChanged: Commit refuses; kFlushFailed: it fails after the rename
  NotKept not_kept;
  bool locked = false;  // a lock was asked for

  Status Identify(const std::string& path, FileIdentity* identity) override {
    // Returns before forwarding, so `identity` is left as the caller had it.
    if (identify != Failure::kSystem) return Status::Failed(identify, "Permission denied");
    Status status = ForwardingFileSystem::Identify(path, identity);
    if (special && identity->exists) identity->regular = false;
    return status;
  }
  Status LockForRewrite(const std::string& path, const LockWaitNotice& notice,
                        std::unique_ptr<FileLock>* lock) override {
    // Noted before forwarding: what counts is that the lock was asked for, whether or not it was
    // given.
    locked = true;
    return ForwardingFileSystem::LockForRewrite(path, notice, lock);
  }
  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override {
    std::unique_ptr<Replacement> real;
    Status status = ForwardingFileSystem::BeginReplace(path, &real);
    // Wraps the real replacement only when there is one, so that Commit can be made to fail before
    // or after the true rename.
    if (status.ok) *out = std::make_unique<Replacing>(this, std::move(real));
    return status;
  }

 private:
  // Keeps a plain pointer to the file system that made it, which must outlive it. In the test the
  // file system is declared outside the rewrite.
  class Replacing : public Replacement {
   public:
    Replacing(InTheWay* fs, std::unique_ptr<Replacement> real) : fs_(fs), real_(std::move(real)) {}
    OutputFile& out() override { return real_->out(); }
    Status Commit(const FileIdentity& expected) override {
      // The real Commit is not called, so nothing is renamed and the target keeps its old content.
      if (fs_->commit == Failure::kChanged) return Status::Failed(Failure::kChanged, "changed");
      Status status = real_->Commit(expected);
      // The real Commit has already put the new content in place by now. The caller gets a failure
      // although the target has changed.
      if (status.ok && fs_->commit == Failure::kFlushFailed) {
        return Status::Failed(Failure::kFlushFailed, "Input/output error");
      }
      return status;
    }
    NotKept not_kept() const override { return fs_->not_kept; }
    // A flush failure is told with this name and not the target's, which gives "refused flush dir:
    // Input/output error".
    std::string folder() const override { return "dir"; }

   private:
    InTheWay* fs_;
    std::unique_ptr<Replacement> real_;
  };
};

// The backup is not meant to be kept, so it goes after a success and also when the target is
// untouched. It stays only when the folder was not flushed: the target is already replaced, but
// the rewrite could not finish, and the old content is still there to go back to.
TEST(FileRewriteTest, WhatStandsInTheWayOfTheTargetIsToldAndTheBackupGoesOrStaysAsItMust) {
  struct Row {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the rows capture nothing.
    void (*arm)(InTheWay& fs);
    bool done;
    const char* target;              // its content afterwards
    bool backup_left;                // the backup made for the time of the rewrite stays
    bool locked;                     // the folder's lock was asked for
    std::vector<std::string> heard;  // but the steps that went as planned
  } rows[] = {
      {"a link in a shared folder",
       [](InTheWay& fs) { fs.identify = Failure::kLinkNotFollowed; },
       false,
       kOld,
       false,
       false,
       {"refused link dir/T.INI: Permission denied"}},
      {"no regular file",
       [](InTheWay& fs) { fs.special = true; },
       false,
       kOld,
       false,
       false,
       {"refused not regular dir/T.INI"}},
      {"changed by another program",
       [](InTheWay& fs) { fs.commit = Failure::kChanged; },
       false,
       kOld,
       false,
       true,
       {"refused changed dir/T.INI: changed"}},
      {"the folder not flushed",
       [](InTheWay& fs) { fs.commit = Failure::kFlushFailed; },
       false,
       kNew,
       true,
       true,
       {"refused flush dir: Input/output error"}},
      {"the owner not given back",
       [](InTheWay& fs) { fs.not_kept.owner = true; },
       true,
       kNew,
       false,
       true,
       {"not kept dir/T.INI owner"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem memory;
    Prepare(memory);
    InTheWay fs(&memory);
    row.arm(fs);
    Heard heard;
    EXPECT_EQ(Rewrite(fs, Plan(BackupPolicy::kIfNameFree, false), Writer::kFromOldLines, &heard), row.done);
    std::vector<std::string> told;
    for (const std::string& line : heard.lines) {
      // Keeps the reports of trouble and drops the plain steps, which differ from row to row with
      // how far the rewrite got.
      if (line.rfind("refused ", 0) == 0 || line.rfind("not kept ", 0) == 0 || line.rfind("failed ", 0) == 0) {
        told.push_back(line);
      }
    }
    EXPECT_EQ(told, row.heard);
    EXPECT_EQ(memory.Read(kTarget), row.target);
    EXPECT_EQ(memory.Read(kBackup).has_value(), row.backup_left);
    if (row.backup_left) {
      EXPECT_EQ(memory.Read(kBackup), kOld);
    }
    // The first two rows are refused on what Identify says, which is asked before the lock. A lock
    // request there would mean that the order had changed.
    EXPECT_EQ(fs.locked, row.locked) << "a file refused at once is not even locked";
    for (const std::string& name : memory.FileNames()) {
      EXPECT_TRUE(name == kTarget || name == kBackup) << "stray file " << name;
    }
  }
}

// Every call a file system gets, in order, with its names.
class CallLog : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::vector<std::string> calls;

  Status OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) override {
    // The forwarded call is an argument of Note, so it has finished before its line is added.
    // Results pass through unchanged, failures included.
    return Note("OpenLines " + path, ForwardingFileSystem::OpenLines(path, reader));
  }
  Status ReadAll(const std::string& path, std::string* data) override {
    return Note("ReadAll " + path, ForwardingFileSystem::ReadAll(path, data));
  }
  Status OpenBytes(const std::string& path, std::unique_ptr<ByteReader>* reader) override {
    return Note("OpenBytes " + path, ForwardingFileSystem::OpenBytes(path, reader));
  }
  Status Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) override {
    // The mode is not part of the line, so two runs that differ only in it would log the same.
    return Note("Create " + path, ForwardingFileSystem::Create(path, mode, out));
  }
  Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) override {
    return Note("BeginReplace " + path, ForwardingFileSystem::BeginReplace(path, out));
  }
  bool Exists(const std::string& path) override { return Note("Exists " + path, ForwardingFileSystem::Exists(path)); }
  bool IsDirectory(const std::string& path) override {
    return Note("IsDirectory " + path, ForwardingFileSystem::IsDirectory(path));
  }
  bool NameTaken(const std::string& path) override {
    return Note("NameTaken " + path, ForwardingFileSystem::NameTaken(path));
  }
  bool IsOnlyNameOf(const std::string& name, const std::string& path) override {
    return Note("IsOnlyNameOf " + name + " " + path, ForwardingFileSystem::IsOnlyNameOf(name, path));
  }
  bool SameFile(const std::string& a, const std::string& b) override {
    return Note("SameFile " + a + " " + b, ForwardingFileSystem::SameFile(a, b));
  }
  Status Remove(const std::string& path) override { return Note("Remove " + path, ForwardingFileSystem::Remove(path)); }
  Status Rename(const std::string& from, const std::string& to) override {
    return Note("Rename " + from + " " + to, ForwardingFileSystem::Rename(from, to));
  }
  Status Link(const std::string& from, const std::string& to) override {
    return Note("Link " + from + " " + to, ForwardingFileSystem::Link(from, to));
  }
  Status Copy(const std::string& from, const std::string& to) override {
    return Note("Copy " + from + " " + to, ForwardingFileSystem::Copy(from, to));
  }
  Status Identify(const std::string& path, FileIdentity* identity) override {
    return Note("Identify " + path, ForwardingFileSystem::Identify(path, identity));
  }
  Status LockForRewrite(const std::string& path, const LockWaitNotice& notice,
                        std::unique_ptr<FileLock>* lock) override {
    return Note("LockForRewrite " + path, ForwardingFileSystem::LockForRewrite(path, notice, lock));
  }
  void RemoveLeftovers(const std::string& path) override {
    // Written out without Note, as there is no result to hand on.
    calls.push_back("RemoveLeftovers " + path);
    ForwardingFileSystem::RemoveLeftovers(path);
  }

 private:
  // A template because the calls return either a Status or a bool.
  template <typename Result>
  Result Note(const std::string& call, Result result) {
    calls.push_back(call);
    return result;
  }
};

// Runs the same rewrite twice from equal starting states, once on a plain file system and once on
// an overlay, and compares the calls, the result and the files seen afterwards. A preview that
// answered one call differently would send the rewrite another way and show up here.
TEST(FileRewriteTest, TheOverlayOfCheckMeetsTheCallsOfARealRun) {
  struct Row {
    const char* name;
    BackupPlan plan;
    Writer writer;
    std::optional<std::string> older_backup;
    std::string whole;  // the new content, when it is given whole
    bool changes;
  } rows[] = {
      {"a backup while the rewrite runs", Plan(BackupPolicy::kIfNameFree, false), Writer::kFromOldLines, std::nullopt,
       kNew, true},
      {"a backup replacing an older one", Plan(BackupPolicy::kReplacing, true), Writer::kFromOldLines, "older", kNew,
       true},
      {"the name of the backup taken", Plan(BackupPolicy::kIfNameFree, true), Writer::kWithoutOld, "older", kNew, true},
      {"in one piece, the same", Plan(BackupPolicy::kIfNameFree, true), Writer::kInOnePiece, std::nullopt, kOld, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryFileSystem real;
    Prepare(real, row.older_backup);
    CallLog real_calls(&real);
    bool real_unchanged = false;
    ASSERT_TRUE(Rewrite(real_calls, row.plan, row.writer, nullptr, &real_unchanged, row.whole));

    MemoryFileSystem base;
    Prepare(base, row.older_backup);
    const std::vector<std::string> names = base.FileNames();
    std::unique_ptr<PreviewFileSystem> overlay = MakeOverlayFileSystem(base);
    // The log lies above the overlay, so it holds what the rewrite asks for and not what the
    // overlay itself reads from `base`.
    CallLog overlay_calls(overlay.get());
    bool overlay_unchanged = false;
    ASSERT_TRUE(Rewrite(overlay_calls, row.plan, row.writer, nullptr, &overlay_unchanged, row.whole));

    // Temporary names do not disturb the comparison, since BeginReplace is logged with the
    // target's path.
    EXPECT_EQ(overlay_calls.calls, real_calls.calls);
    EXPECT_EQ(overlay_unchanged, real_unchanged);
    // Through the overlay every file reads as the real run left it, and
    // nothing under it changed.
    for (const std::string& name : {std::string(kTarget), std::string(kBackup)}) {
      std::string seen;
      // A missing file becomes nullopt, which is also what Read gives for it, so a backup that was
      // removed again compares equal as well.
      const bool there = overlay->Exists(name) && overlay->ReadAll(name, &seen).ok;
      EXPECT_EQ(there ? std::optional<std::string>(seen) : std::nullopt, real.Read(name)) << name;
    }
    // The names, the target and the older backup are all as Prepare left them: the rewrite
    // happened only in the overlay.
    EXPECT_EQ(base.FileNames(), names);
    EXPECT_EQ(base.Read(kTarget), kOld);
    EXPECT_EQ(base.Read(kBackup), row.older_backup);
    const std::vector<FileChange> changes = overlay->Changes();
    if (row.changes) {
      // The target is the one change told, even in the row where an older backup was replaced;
      // backups are not listed.
      ASSERT_EQ(changes.size(), 1u);
      EXPECT_EQ(changes[0].name, kTarget);
      EXPECT_EQ(changes[0].after, real.Read(kTarget));
    } else {
      // Equal content leaves nothing to tell, although this row did make a backup to keep in the
      // overlay.
      EXPECT_TRUE(changes.empty());
    }
  }
}

}  // namespace
}  // namespace prask
