// Runs of the binary as root in folders that other users share: links that
// another user put in a sticky folder are not followed, a link swapped in
// while a run is under way is not either, and nobody who can only read a
// folder or a file can make a run wait. These need root (to give links and
// files to another user, and to drop to that user); they skip without it.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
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

// Another user, as nobody is on Debian.
constexpr uid_t kOther = 65534;

// INI text ends its lines in CR LF, and kEdited is kIni after the command "+[a]k=1": only the
// value of k differs. The tests compare whole files with these bytes, so a change to one string
// needs the same change in the other.
const char kIni[] = "[a]\r\nk=0\r\n";
const char kEdited[] = "[a]\r\nk=1\r\n";
const char kGri[] = "[Group Info]\r\nPRGName=Main\r\n[Item]\r\nCommand=A.EXE\r\n";

// A scratch folder that the other user can walk into.
class SharedScratch {
 public:
  // The other user needs search permission here to reach any path below. Write permission stays
  // with the owner, so that user can add names only in subfolders whose mode allows it.
  SharedScratch() { ::chmod(dir.path().c_str(), 0755); }
  // Makes the folder `name` with `mode` (set as given, umask or not) and owner.
  void Folder(const std::string& name, mode_t mode, uid_t owner = 0) const {
    // A failed ASSERT marks the test as failed but returns from this helper only; the calling test
    // goes on.
    ASSERT_EQ(::mkdir(dir.File(name).c_str(), 0700), 0);
    ASSERT_EQ(::chown(dir.File(name).c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(dir.File(name).c_str(), mode), 0);
  }
  // Makes the symbolic link `name` to `target`, belonging to `owner`.
  void Link(const std::string& name, const std::string& target, uid_t owner) const {
    ASSERT_EQ(::symlink(target.c_str(), dir.File(name).c_str()), 0);
    // lchown changes the link itself. A plain chown would follow it, giving away the target, or
    // failing where the target does not exist, as with ../made.ini.
    ASSERT_EQ(::lchown(dir.File(name).c_str(), owner, owner), 0);
  }
  // The runs start in the scratch folder, so arguments such as shared/WIN.INI are relative to it
  // and the expected messages need no absolute path.
  ChildSetup Setup() const {
    ChildSetup setup;
    setup.cwd = dir.path();
    return setup;
  }
  ScratchDir dir;
};

// Each row puts a link of the other user where the run expects a file or folder, then compares
// exit code, both streams and the files with what a refusal should leave.
TEST(SharedFolders, ALinkOfAnotherUserInAStickyFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // in shared/, of the other user: name, target
    std::vector<std::string> args;
    std::string err;
    std::string out;
    std::map<std::string, std::string> changed;  // files outside shared/ the run writes
  } rows[] = {
      {"the INI file",
       {{"WIN.INI", "../outside.ini"}},
       {"/!", "/v1", "shared/WIN.INI", "T.CMD"},
       "Link in a shared folder not followed: shared/WIN.INI\n",
       "",
       {}},
      {"a file /n would make",
       {{"NEW.INI", "../made.ini"}},
       {"/!", "/v1", "/n", "shared/NEW.INI", "T.CMD"},
       "Link in a shared folder not followed: shared/NEW.INI\n",
       "",
       {}},
      {"the GRI file of /d",
       {{"G.GRI", "../outside.gri"}},
       {"/!", "/v1", "/d", "G.GRP", "shared/G.GRI"},
       "Link in a shared folder not followed: shared/G.GRI\n",
       "",
       {}},
      {"the group file of /c /o",
       {{"G.GRP", "../outside.grp"}},
       {"/!", "/v1", "/o", "/c", "shared/G.GRP", "G.GRI"},
       "Link in a shared folder not followed: shared/G.GRP\n",
       "",
       {}},
      {"the group file of /g",
       {{"G.GRP", "../outside.grp"}},
       {"/!", "/v1", "/g", "shared/G.GRP", "G.CMD"},
       "Link in a shared folder not followed: shared/G.GRP\n",
       "",
       {}},
      {"a folder on the way",
       {{"dir", "../real"}},
       {"/!", "/v1", "shared/dir/WIN.INI", "T.CMD"},
       "Link in a shared folder not followed: shared/dir/WIN.INI\n",
       "",
       {}},
      {"the log file: the edit goes on, and the run fails",
       {{"prask.log", "../outside.log"}},
       {"/!", "/v1", "/l=shared/prask.log", "outside.ini", "T.CMD"},
       "Link in a shared folder not followed: shared/prask.log\n",
       "",
       {{"outside.ini", kEdited}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SharedScratch scratch;
    const ScratchDir& dir = scratch.dir;
    // Sticky, writable by everybody and owned by root: a link of kOther here belongs neither to
    // the user who runs the binary nor to the folder's owner. The next test shows that a change to
    // any one of these three conditions makes the link acceptable.
    scratch.Folder("shared", 01777);
    scratch.Folder("real", 0755);
    dir.Write("outside.ini", kIni);
    dir.Write("real/WIN.INI", kIni);
    dir.Write("outside.gri", kGri);
    dir.Write("outside.grp", SampleGroup(2));
    dir.Write("outside.log", "the log of another program\n");
    dir.Write("G.GRP", SampleGroup(3));
    dir.Write("G.GRI", kGri);
    dir.Write("G.CMD", "+[Item 0]IconNr=2\n");
    dir.Write("T.CMD", "+[a]k=1\n");
    // A relative target is resolved from the folder that holds the link, so ../outside.ini in
    // shared/ is outside.ini of the scratch folder.
    for (const auto& [name, target] : row.links) scratch.Link("shared/" + name, target, kOther);
    // The snapshot must come after the links are made and before the run. What the run may write
    // is then laid over it: for the log row outside.ini becomes kEdited, while outside.log must
    // keep its text. The /n row has no made.ini in the snapshot, so a file made through the link
    // is a difference.
    std::map<std::string, std::string> expected = FolderSnapshot(dir.path());
    for (const auto& [name, bytes] : row.changed) expected[name] = bytes;
    ChildSetup setup = scratch.Setup();
    // TEMP is the scratch folder itself, so a temporary file that a /g run left behind would upset
    // the snapshot comparison too.
    setup.env = {"TEMP=" + dir.path(), "TMP="};
    std::string out, err;
    // The log row ends with this code as well, although its edit is done: a log that cannot be
    // opened fails the run without stopping it.
    EXPECT_EQ(RunToEnd(row.args, setup, &out, &err), kExitNotDone);
    EXPECT_EQ(err, row.err);
    EXPECT_EQ(out, row.out);
    EXPECT_EQ(FolderSnapshot(dir.path()), expected) << "nothing is written through the link, nor beside it";
  }
}

// The counterpart of the refusals above. The first three rows each change one thing of the refused
// case (mode 01777, folder of root, link of kOther): the link's owner, the folder's owner, or the
// sticky bit.
TEST(SharedFolders, LinksOfTheUserOrOfTheFoldersOwnerAndLinksInOtherFoldersAreFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give links to another user";
  struct Row {
    const char* name;
    mode_t mode;   // of the folder
    uid_t folder;  // its owner
    uid_t link;    // the link's owner
  } rows[] = {
      {"a link of the user who runs prask", 01777, 0, 0},
      {"a link of the folder's owner", 01777, kOther, kOther},
      {"a folder that is not sticky", 0777, 0, kOther},
      {"a sticky folder only its owner may write", 01755, kOther, kOther},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SharedScratch scratch;
    scratch.Folder("shared", row.mode, row.folder);
    scratch.dir.Write("outside.ini", kIni);
    scratch.dir.Write("T.CMD", "+[a]k=1\n");
    scratch.Link("shared/WIN.INI", "../outside.ini", row.link);
    std::string err;
    EXPECT_EQ(RunToEnd({"/!", "/v1", "shared/WIN.INI", "T.CMD"}, scratch.Setup(), nullptr, &err), 0) << err;
    // The edit has to arrive in the target. Had the run replaced the link with a new file,
    // outside.ini would still hold kIni.
    EXPECT_EQ(scratch.dir.Read("outside.ini"), kEdited);
    EXPECT_EQ(NamesIn(scratch.dir.File("shared")), std::vector<std::string>{"WIN.INI"});
  }
}

TEST(SharedFolders, ALinkAtTheBackupNameIsReplacedNeverFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
  SharedScratch scratch;
  const ScratchDir& dir = scratch.dir;
  scratch.Folder("shared", 01777);
  dir.Write("shared/WIN.INI", kIni);
  // The text differs from kIni, so a backup written through the link would show here.
  dir.Write("outside.ini", "not a backup\n");
  dir.Write("T.CMD", "+[a]k=1\n");
  scratch.Link("shared/WIN.bak", "../outside.ini", kOther);
  // Success is expected: a link at the backup name is no reason to refuse, unlike one at the name
  // of the file to edit.
  EXPECT_EQ(RunToEnd({"/!", "/b", "shared/WIN.INI", "T.CMD"}, scratch.Setup()), 0);
  EXPECT_EQ(dir.Read("outside.ini"), "not a backup\n");
  EXPECT_EQ(dir.Read("shared/WIN.INI"), kEdited);
  struct stat st;
  // lstat looks at the name itself. stat would follow a link left in place and report the regular
  // file outside.ini.
  ASSERT_EQ(::lstat(dir.File("shared/WIN.bak").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the backup is a file of its own now";
  EXPECT_EQ(dir.Read("shared/WIN.bak"), kIni);
}

TEST(SharedFolders, ALinkSwappedInWhileARunIsUnderWayIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  SharedScratch scratch;
  const ScratchDir& dir = scratch.dir;
  scratch.Folder("shared", 01777);
  // The other user's own file, which root edits.
  dir.Write("shared/WIN.INI", kIni);
  ASSERT_EQ(::chown(dir.File("shared/WIN.INI").c_str(), kOther, kOther), 0);
  dir.Write("outside.ini", "root's own file\n");
  dir.Write("T.CMD", "+[a]k=1\n");
  // Held with its new content written: the other user then puts a link
  // to root's file under the name.
  PraskChild held({"/!", "/v1", "shared/WIN.INI", "T.CMD"}, HeldAt(dir.path(), "write:1:after"));
  // The swap may start only once the run has stopped; otherwise the run could finish first and the
  // test would not exercise the race.
  ASSERT_TRUE(held.WaitForStop(kHangGuard)) << held.Err();
  // symlink fails if the name exists, so the link is made under a spare name and then renamed over
  // WIN.INI. The rename replaces the file in one step, with no moment at which the name is
  // missing.
  scratch.Link("shared/swap", "../outside.ini", kOther);
  ASSERT_EQ(::rename(dir.File("shared/swap").c_str(), dir.File("shared/WIN.INI").c_str()), 0);
  held.Continue();
  // The run has to notice that the name no longer stands for the file it read, and give up instead
  // of replacing it.
  EXPECT_EQ(held.Wait(), kExitNotDone);
  EXPECT_EQ(held.Err(), "Changed by another program, not replaced: shared/WIN.INI\n");
  EXPECT_EQ(dir.Read("outside.ini"), "root's own file\n");
  struct stat st;
  ASSERT_EQ(::lstat(dir.File("shared/WIN.INI").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays where it was put";
  std::vector<std::string> names = NamesIn(dir.File("shared"));
  EXPECT_EQ(names, std::vector<std::string>{"WIN.INI"}) << "no temporary file, no backup, no lock file is left";
}

// A process of the other user that holds every lock it can get on what it
// may read: the folder, the INI file and the group file (with flock, and a
// read lock of their bytes), until it is let go.
class ReaderHoldingLocks {
 public:
  // Forks the process that holds the locks. It reports its count through the ready pipe and then
  // lives until the release pipe is closed. If a pipe or the fork fails, held() stays -1, which
  // the test's check of the count catches.
  explicit ReaderHoldingLocks(const std::string& dir) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      // The order matters: setgroups and setgid need root's rights, which setuid gives up for
      // good.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(2);
      int held = 0;
      // The empty name stands for the folder itself. A name that cannot be opened is skipped, as
      // the lock file with mode 0600 is, so three names with two locks each give a count of 6.
      for (const char* name : {"", "/W.INI", "/G.GRP", "/.prask.lock"}) {
        const int fd = ::open((dir + name).c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) continue;
        // flock grants an exclusive lock even on a descriptor opened for reading, whereas fcntl
        // would need write access for a write lock; hence the read lock below. Neither call waits
        // if the lock is taken.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ++held;
        // Zero start and length, counted from SEEK_SET, cover the whole file however long it
        // grows. The descriptors stay open on purpose: closing one would drop its locks.
        struct flock range = {};
        range.l_type = F_RDLCK;
        range.l_whence = SEEK_SET;
        if (::fcntl(fd, F_SETLK, &range) == 0) ++held;
      }
      const char count = static_cast<char>(held);
      if (::write(ready[1], &count, 1) != 1) ::_exit(3);
      char byte;
      // Blocks until the parent closes its end, when read returns 0. This works only because the
      // child has closed its own copy of the write end.
      while (::read(release[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char count = 0;
    // Waits until the child has tried all its locks, so the runs start against locks already held.
    // If the child exits early, the pipe ends, read returns 0 and held_ stays -1.
    if (::read(ready[0], &count, 1) == 1) held_ = count;
    ::close(ready[0]);
  }
  // The pipe must be closed before waitpid: the child exits only at the end of that pipe, so the
  // other order would hang.
  ~ReaderHoldingLocks() {
    ::close(release_);
    int status;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
  }
  int held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  int held_ = -1;
};

TEST(SharedFolders, NobodyWhoCanOnlyReadAFolderOrItsFilesMakesARunWait) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run a process of another user";
  SharedScratch scratch;
  const ScratchDir& dir = scratch.dir;
  // Only root may write here; the other user can list the folder and read its files, which is
  // enough to lock them.
  scratch.Folder("ro", 0755);
  dir.Write("ro/W.INI", kIni);
  dir.Write("ro/G.GRP", SampleGroup(3));
  dir.Write("ro/G.GRI", kGri);
  dir.Write("T.CMD", "+[a]k=1\n");
  dir.Write("G.CMD", "+[Item 0]IconNr=2\n");
  // A lock file that a killed run of root left: the reader cannot open it.
  dir.Write("ro/.prask.lock", "");
  ASSERT_EQ(::chmod(dir.File("ro/.prask.lock").c_str(), 0600), 0);
  ReaderHoldingLocks reader(dir.File("ro"));
  ASSERT_EQ(reader.held(), 6) << "the reader holds flock and read locks on the folder and both files";
  ChildSetup setup = scratch.Setup();
  setup.env = {"TEMP=" + dir.path(), "TMP="};
  const std::vector<std::vector<std::string>> runs = {
      {"/!", "/v1", "ro/W.INI", "T.CMD"},
      {"/!", "/v1", "/g", "ro/G.GRP", "G.CMD"},
      {"/!", "/v1", "/c", "ro/G.GRP", "ro/G.GRI"},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[2] + " " + args[3]);
    PraskChild run(args, setup);
    EXPECT_FALSE(run.WaitForLockWait(kHangGuard)) << "the run waits for a lock the reader holds";
    EXPECT_EQ(run.Wait(), 0) << run.Err();
  }
  EXPECT_EQ(dir.Read("ro/W.INI"), kEdited);
  EXPECT_FALSE(dir.Exists("ro/.prask.lock")) << "the last run to let go of the lock removes the lock file";
}

// The lock file is readable and writable for each class that may write the folder: 0755 gives
// 0600, 0775 gives 0660 and 01777 gives 0666. Its owner is the folder's owner, even when root runs
// the binary.
TEST(SharedFolders, TheLockFileIsOpenToThoseWhoMayWriteTheFolderAndGoesWithTheLastRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give folders to another user";
  struct Row {
    const char* name;
    mode_t folder_mode;
    uid_t folder_owner;
    mode_t lock_mode;
  } rows[] = {
      {"a folder only its owner writes", 0755, kOther, 0600},
      {"a folder its group writes", 0775, kOther, 0660},
      {"a folder everybody writes", 01777, 0, 0666},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SharedScratch scratch;
    scratch.Folder("f", row.folder_mode, row.folder_owner);
    scratch.dir.Write("f/W.INI", kIni);
    scratch.dir.Write("T.CMD", "+[a]k=1\n");
    PraskChild held({"/!", "f/W.INI", "T.CMD"}, HeldAt(scratch.dir.path(), "write:1:after"));
    ASSERT_TRUE(held.WaitForStop(kHangGuard)) << held.Err();
    struct stat st;
    // The lock file exists only while a run is under way, so it is examined while the run is held
    // and must be gone from the listing at the end.
    ASSERT_EQ(::lstat(scratch.dir.File("f/.prask.lock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask removes the file type bits and keeps the permissions with the set-id and sticky
    // bits, so an unexpected special bit fails too.
    EXPECT_EQ(st.st_mode & 07777, row.lock_mode);
    EXPECT_EQ(st.st_uid, row.folder_owner) << "the lock file is the folder owner's, as the folder's files are";
    EXPECT_EQ(st.st_size, 0);
    held.Continue();
    EXPECT_EQ(held.Wait(), 0) << held.Err();
    EXPECT_EQ(scratch.dir.Read("f/W.INI"), kEdited);
    EXPECT_EQ(NamesIn(scratch.dir.File("f")), std::vector<std::string>{"W.INI"});
  }
}

// Both runs belong to the same user, so this test needs no root.
TEST(SharedFolders, ARunThatWaitsForAnotherSaysSoOnce) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
  dir.Write("sub/W.INI", kIni);
  dir.Write("A.CMD", "+[a]k=1\n");
  dir.Write("B.CMD", "+[a]j=2\n");
  PraskChild held({"/!", "sub/W.INI", "A.CMD"}, HeldAt(dir.path(), "write:1:after"));
  ASSERT_TRUE(held.WaitForStop(kHangGuard)) << held.Err();
  ChildSetup plain;
  plain.cwd = dir.path();
  PraskChild waiting({"/!", "/v1", "sub/W.INI", "B.CMD"}, plain);
  // The held run may go on only after the message has appeared; let go earlier, it could finish
  // before the second run ever had to wait.
  EXPECT_TRUE(waiting.WaitForErr("Waiting for another run in: sub\n", kHangGuard)) << waiting.Err();
  held.Continue();
  EXPECT_EQ(held.Wait(), 0) << held.Err();
  EXPECT_EQ(waiting.Wait(), 0);
  // Comparing the whole of standard error, after the run has ended, is what proves that the
  // message came once and nothing followed it.
  EXPECT_EQ(waiting.Err(), "Waiting for another run in: sub\n");
  // The waiting run must read the file after it gets its turn. Had it kept content read before the
  // wait, its write would put k=0 back.
  EXPECT_EQ(dir.Read("sub/W.INI"), "[a]\r\nk=1\r\nj=2\r\n") << "each edit is kept";
}

}  // namespace
}  // namespace prask
