// Runs of the binary on files that are no regular files, and on input
// without end: a FIFO, a device or a socket is never read or replaced as a
// file to edit, and a CMD or ICM line is read only up to its limit, so
// that an endless one costs no more memory than a short one.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/base/exit.h"
#include "tests/testing/app_samples.h"
#include "tests/testing/app_spawn.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

const char kIni[] = "[a]\r\nk=0\r\n";

// What stands under the name of the file to edit.
enum class Special { kFifo, kSocket, kDevice };

void Make(Special kind, const std::string& path) {
  switch (kind) {
    case Special::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      return;
    case Special::kSocket: {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(fd, 0);
      struct sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      ASSERT_LT(path.size(), sizeof address.sun_path);
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      ASSERT_EQ(::bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address), 0);
      ::close(fd);
      return;
    }
    case Special::kDevice:
      // A link to a device: the folder is no shared one, so it is followed.
      ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
      return;
  }
}

TEST(SpecialFiles, AFileToReplaceThatIsNoRegularFileIsRefusedBeforeAnythingIsWritten) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string special;  // the name the special file stands under
    std::string err;
    std::string out;
  } rows[] = {
      {"the INI file", {"/!", "/v1", "S.INI", "T.CMD"}, "S.INI", "Not a regular file, not edited: S.INI\n", ""},
      {"the INI file, with /n and /b",
       {"/!", "/v1", "/n", "/b", "S.INI", "T.CMD"},
       "S.INI",
       "Not a regular file, not edited: S.INI\n",
       ""},
      {"the group file of /g",
       {"/!", "/v1", "/g", "S.GRP", "G.CMD"},
       "S.GRP",
       "Not a regular file, not edited: S.GRP\n",
       ""},
      {"the group file of /c", {"/!", "/v1", "/c", "S.GRP", "G.GRI"}, "S.GRP", "", "Not a regular file <S.GRP>\n"},
      {"the GRI file of /d", {"/!", "/v1", "/d", "G.GRP", "S.GRI"}, "S.GRI", "", "Not a regular file <S.GRI>\n"},
  };
  const std::pair<Special, const char*> kinds[] = {
      {Special::kFifo, "a FIFO"}, {Special::kSocket, "a socket"}, {Special::kDevice, "a device"}};
  for (const Row& row : rows) {
    for (const auto& [kind, kind_name] : kinds) {
      SCOPED_TRACE(std::string(row.name) + " is " + kind_name);
      ScratchDir dir;
      ASSERT_EQ(::mkdir(dir.File("tmp").c_str(), 0700), 0);
      dir.Write("T.CMD", "+[a]k=1\n");
      dir.Write("G.CMD", "+[Item 0]IconNr=2\n");
      dir.Write("G.GRP", SampleGroup(3));
      dir.Write("G.GRI", "[Group Info]\r\nPRGName=Main\r\n");
      Make(kind, dir.File(row.special));
      const std::vector<std::string> before = NamesIn(dir.path());
      ChildSetup setup;
      setup.cwd = dir.path();
      setup.env = {"TEMP=" + dir.File("tmp"), "TMP="};
      std::string out, err;
      // A FIFO that were opened to be read would wait for a writer forever.
      EXPECT_EQ(RunToEnd(row.args, setup, &out, &err), kExitNotDone);
      EXPECT_EQ(err, row.err);
      EXPECT_EQ(out, row.out);
      EXPECT_EQ(NamesIn(dir.path()), before) << "no backup, temporary file or lock file is made";
      EXPECT_TRUE(NamesIn(dir.File("tmp")).empty());
    }
  }
}

TEST(SpecialFiles, ADeviceNamedOutsideAnyFolderOfTheRunIsRefusedToo) {
  ScratchDir dir;
  dir.Write("T.CMD", "+[a]k=1\n");
  ChildSetup setup;
  setup.cwd = dir.path();
  std::string err;
  EXPECT_EQ(RunToEnd({"/!", "/v1", "/dev/zero", "T.CMD"}, setup, nullptr, &err), kExitNotDone);
  EXPECT_EQ(err, "Not a regular file, not edited: /dev/zero\n");
  struct stat st;
  EXPECT_NE(::lstat("/dev/.prask.lock", &st), 0) << "no lock file is made beside the device";
}

// The memory limits below make a run that held an endless line fail for
// want of memory; the sanitizers' shadow memory needs far more room than
// any such limit, so those builds cannot show it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryCanBeLimited = false;
#else
constexpr bool kMemoryCanBeLimited = true;
#endif
// Far less than the endless inputs below, far more than a run needs.
constexpr long long kAddressSpace = 256ll << 20;

TEST(EndlessInput, ACmdFileWithoutEndIsReadOnlyToTheEndOfItsFirstLine) {
  if (!kMemoryCanBeLimited) GTEST_SKIP() << "memory cannot be limited under the sanitizers";
  ScratchDir dir;
  dir.Write("W.INI", kIni);
  ChildSetup setup;
  setup.cwd = dir.path();
  setup.address_space_limit = kAddressSpace;
  std::string err;
  EXPECT_EQ(RunToEnd({"/!", "W.INI", "/dev/zero"}, setup, nullptr, &err), kExitNotDone);
  EXPECT_EQ(err, "Line too long, reading stopped: /dev/zero:1\n");
  EXPECT_EQ(dir.Read("W.INI"), kIni);
}

// The inputs of the group converters are read only as far as a group can
// reach: an endless one is refused without holding it.
TEST(EndlessInput, TheConvertersReadAnEndlessInputOnlyAsFarAsAGroupReaches) {
  if (!kMemoryCanBeLimited) GTEST_SKIP() << "memory cannot be limited under the sanitizers";
  ScratchDir dir;
  ChildSetup setup;
  setup.cwd = dir.path();
  setup.address_space_limit = kAddressSpace;
  std::string out;
  EXPECT_EQ(RunToEnd({"/!", "/d", "/dev/zero", "Z.GRI"}, setup, &out, nullptr), kExitNotDone);
  EXPECT_EQ(out, "Invalid GRP file\n");
  EXPECT_EQ(RunToEnd({"/!", "/c", "Z.GRP", "/dev/zero"}, setup, &out, nullptr), kExitNotDone);
  EXPECT_EQ(out, "GRI file is not a text file </dev/zero>\n");
  // A text line longer than any group can hold makes no group either.
  dir.Write("LONG.GRI", "[Group Info]\r\nPRGName=" + std::string(3 << 20, 'a') + "\r\n");
  EXPECT_EQ(RunToEnd({"/!", "/c", "Z.GRP", "LONG.GRI"}, setup, &out, nullptr), kExitNotDone);
  EXPECT_EQ(out, "GRP file too large, not written <Z.GRP>\n");
  EXPECT_FALSE(dir.Exists("Z.GRI"));
  EXPECT_FALSE(dir.Exists("Z.GRP"));
}

// Writes `line_bytes` bytes of one line to the FIFO `path`, then `rest`,
// from a process of its own; the reader may stop reading any time.
pid_t Feed(const std::string& path, long long line_bytes, const std::string& rest) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::signal(SIGPIPE, SIG_DFL);
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) ::_exit(1);
  const std::string block(1 << 16, 'x');
  for (long long left = line_bytes; left > 0;) {
    const ssize_t n = ::write(fd, block.data(), static_cast<size_t>(std::min<long long>(left, block.size())));
    if (n <= 0) ::_exit(2);
    left -= n;
  }
  if (::write(fd, rest.data(), rest.size()) != static_cast<ssize_t>(rest.size())) ::_exit(3);
  ::close(fd);
  ::_exit(0);
}

int EndOf(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(EndlessInput, AnIcmLineLongerThanTheMemoryOfTheRunIsSkippedAndTheBatchGoesOn) {
  if (!kMemoryCanBeLimited) GTEST_SKIP() << "memory cannot be limited under the sanitizers";
  ScratchDir dir;
  dir.Write("W.INI", kIni);
  dir.Write("A.CMD", "+[a]k=1\n");
  ASSERT_EQ(::mkfifo(dir.File("RUN.ICM").c_str(), 0600), 0);
  const pid_t feeder = Feed(dir.File("RUN.ICM"), 2 * kAddressSpace, "\nW.INI A.CMD\n");
  ChildSetup setup;
  setup.cwd = dir.path();
  setup.address_space_limit = kAddressSpace;
  std::string err;
  EXPECT_EQ(RunToEnd({"/!", "/c", "RUN.ICM"}, setup, nullptr, &err), kExitNotDone);
  EXPECT_EQ(err, "ICM-Line too long, skipped in: RUN.ICM\n");
  EXPECT_EQ(EndOf(feeder), 0) << "the batch read its file to the end";
  EXPECT_EQ(dir.Read("W.INI"), "[a]\r\nk=1\r\n") << "the line after the long one was run";
}

}  // namespace
}  // namespace prask
