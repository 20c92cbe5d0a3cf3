// The built binary, as a user runs it.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "gtest/gtest.h"
#include "src/base/exit.h"
#include "tests/testing/app_run.h"
#include "tests/testing/app_samples.h"
#include "tests/testing/fakes.h"
#include "tests/testing/processes.h"

namespace prask {
namespace {

// These tests start the built binary in a scratch folder and compare its exit status, its two
// output streams and the files it leaves. This line is what a run without /! prints first on
// standard error; tests that pass /! therefore expect only the messages there. It has a constant
// of its own because --version prints the same line on standard output, and --get and --help must
// leave it out.
const std::string kBanner = "prask INI, GRP and ICM file tool V2.00  1995.05.05\n";

// The banner goes to standard error, so redirecting the output captures the pages alone. They are
// compared byte for byte with the golden file, which has to change together with the help text.
TEST(Binary, HelpPagesGoToStandardOutputExactly) {
  ScratchDir dir;
  ProcessResult result = RunPrask({"/?"}, dir.path());
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, kBanner);
  EXPECT_EQ(result.out, ReadFileBytes(PRASK_SOURCE_DIR "/tests/golden/help.txt"));
}

// `prask /? | less` typed at a terminal: standard input is the terminal,
// standard output a pipe. Nobody can answer a pause there, so the pages
// follow one another and the run ends by itself.
TEST(Binary, HelpIntoAPipeDoesNotWaitForTheTerminal) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The other side of the pair can be opened only after grantpt and unlockpt, so both come before
  // the fork.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // ptsname returns a buffer that a later call may overwrite, hence the copy. Like out_name it is
  // made before the fork, which leaves the child little to do but open, dup2 and exec.
  const std::string terminal = ::ptsname(master);
  ScratchDir dir;
  // Output goes to a regular file, which like a pipe is no terminal, and which can be read back
  // after the run without anyone draining it meanwhile.
  const std::string out_name = dir.File("out");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int in = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    const int out = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit leaves without running the exit handlers or flushing the buffers copied from the test
    // process. Status 126 means that a file did not open and 127 that the binary did not start;
    // both fail the check for status 0 below.
    if (in < 0 || out < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::execl(PRASK_BINARY, PRASK_BINARY, "/!", "/?", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The steady clock does not jump when the system time is set, so the limit stays a true length
  // of time.
  const auto give_up = std::chrono::steady_clock::now() + kHangGuard;
  bool ended = false;
  // The assignment inside the condition runs before the clock is read, so the child is asked at
  // least once, and ended holds the last answer when the loop stops.
  while (!(ended = HasEnded(pid)) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Without the kill, waitpid would block for good on a child that waits for a key. The master
  // side stays open until after waitpid: closing it earlier would hang up the terminal and could
  // free a waiting child, hiding the very fault this test looks for.
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  EXPECT_TRUE(ended) << "the help waits for an answer from the terminal";
  // A child ended by the kill did not exit by itself, so WIFEXITED is false and this check fails
  // too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFileBytes(out_name), ReadFileBytes(PRASK_SOURCE_DIR "/tests/golden/help.txt"));
}

// The same mistake is reported in two ways: by default as a usage line, with /v1 as the message
// that names the kind of file. The status does not depend on the verbosity.
TEST(Binary, NoNamesPrintsTheBannerAndTheUsageMessage) {
  ScratchDir dir;
  ProcessResult quiet = RunPrask({}, dir.path());
  EXPECT_EQ(quiet.status, kExitNotDone);
  EXPECT_EQ(quiet.err, kBanner + "usage: prask [options] FILE.INI FILE.CMD (prask --help shows every mode)\n");
  ProcessResult told = RunPrask({"/v1"}, dir.path());
  EXPECT_EQ(told.status, kExitNotDone);
  EXPECT_EQ(told.err, kBanner + "Wrong number of parameters for INI-file\n");
  EXPECT_EQ(told.out, "");
}

TEST(Binary, LogFileReceivesMessagesButNeverTheBanner) {
  ScratchDir dir;
  ProcessResult result = RunPrask({"/v1", "/l=run.log"}, dir.path());
  EXPECT_EQ(result.status, kExitNotDone);
  EXPECT_EQ(result.err, kBanner);
  // With /l the message is found in the file and no longer on standard error. Its line ends in CR
  // LF there, while on standard error it ends in LF.
  EXPECT_EQ(dir.Read("run.log"), "Wrong number of parameters for INI-file\r\n");
}

TEST(Binary, VersionAndHelpGoToStandardOutput) {
  ScratchDir dir;
  // The log option is given on purpose: the last check shows that a run that only prints the
  // version does not create the log.
  ProcessResult version = RunPrask({"--version", "/l=x.log"}, dir.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, kBanner);
  EXPECT_EQ(version.err, "");
  ProcessResult help = RunPrask({"--help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  // Only the 7 characters of "usage: " are compared, so the rest of the page may change freely.
  EXPECT_EQ(help.out.substr(0, 7), "usage: ");
  EXPECT_EQ(help.err, "");
  EXPECT_FALSE(dir.Exists("x.log"));
}

TEST(Binary, GetPrintsOneValueForTheShell) {
  ScratchDir dir;
  const std::string ini = "[Windows]\r\nload=nc.exe\r\n";
  dir.Write("win.ini", ini);
  // Status 5 means that the file was read but holds no such key or section; 3 means that the file
  // could not be read or the request was malformed. Names match without regard to case, and the
  // lists print them as the file spells them. No row passes /!, yet none expects the banner, not
  // even the one with /v9, so a shell gets just the value.
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } rows[] = {
      {{"--get", "win.ini", "[windows]LOAD"}, 0, "nc.exe\n", ""},
      {{"/v9", "win.ini", "--get", "[windows]LOAD"}, 0, "nc.exe\n", ""},
      {{"--get", "win.ini", "[windows]run"}, 5, "", ""},
      {{"--get", "none.ini", "[windows]load"}, 3, "", "Can't read INI-File: none.ini\n"},
      {{"/v1", "--get", "none.ini", "[windows]load"},
       3,
       "",
       "Can't read INI-File: none.ini\nProblem: No such file or directory\n"},
      {{"--get", "win.ini", "load"}, 3, "", "usage: prask --get FILE.INI [[section][key]]\n"},
      {{"--get"}, 3, "", "usage: prask --get FILE.INI [[section][key]]\n"},
      // The lists: the key lines of a section, the sections of a file.
      {{"--get", "win.ini", "[WINDOWS]"}, 0, "load=nc.exe\n", ""},
      {{"--get", "win.ini", "[Desktop]"}, 5, "", ""},
      {{"--get", "win.ini"}, 0, "[Windows]\n", ""},
      {{"--get", "none.ini"}, 3, "", "Can't read INI-File: none.ini\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    ProcessResult result = RunPrask(row.args, dir.path());
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
  }
  // The rows share one folder because --get must not write. One look after the last row therefore
  // covers them together.
  EXPECT_EQ(dir.Read("win.ini"), ini);
  EXPECT_FALSE(dir.Exists("win.bak"));
}

// --cmd gives the CMD lines on the command line: the edit takes one name.
TEST(Binary, CmdLinesOnTheCommandLine) {
  const std::string ini = "[Desktop]\r\nWallpaper=(None)\r\n";
  // The second row shows that new keys need not end up in the order of their commands: A=1 is
  // given before B=2 but stands below it. The word after --cmd is taken as a CMD line whatever it
  // looks like, so "--x" and "--help" act as no option and change nothing. With --check the status
  // is 5 when the edit would change something, and the file stays as it is.
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out, err, ini;  // ini: WIN.INI afterwards
  } rows[] = {
      {"one line",
       {"/!", "--cmd", "+[Desktop]Wallpaper=tiles.bmp", "WIN.INI"},
       0,
       "",
       "",
       "[Desktop]\r\nWallpaper=tiles.bmp\r\n"},
      {"several, in order, expanded",
       {"/!", "--cmd", "+[Desktop]Wallpaper=%PAPER%", "WIN.INI", "--cmd", "+[Desktop]A=1", "--cmd", "+[Desktop]B=2"},
       0,
       "",
       "",
       "[Desktop]\r\nWallpaper=tiles.bmp\r\nB=2\r\nA=1\r\n"},
      {"conditions and blocks as in a CMD file",
       {"/!", "--cmd", "IF ENV PAPER == tiles.bmp", "--cmd", "+[Desktop]Tile=1", "--cmd", "ELSE", "--cmd",
        "+[Desktop]Tile=0", "--cmd", "ENDIF", "WIN.INI"},
       0,
       "",
       "",
       "[Desktop]\r\nWallpaper=(None)\r\nTile=1\r\n"},
      {"a line may begin with -- or -",
       {"/!", "--cmd", "-[Desktop]Wallpaper", "--cmd", "--x", "WIN.INI"},
       0,
       "",
       "",
       "[Desktop]\r\n"},
      {"messages name the command line",
       {"/v5", "--cmd", "+[Desktop]Wallpaper=(None)", "WIN.INI"},
       0,
       "",
       kBanner + "INI-Scan  : WIN.INI\nCMD-Scan  : (command line)\nCMD-File  : +[Desktop]Wallpaper=(None)\n"
                 "CMD-File  : (command line)\nRename to :WIN.bak\nInFile :WIN.bak\nOutFile:WIN.INI\n"
                 "INI file unchanged: WIN.INI\n",
       ini},
      {"with --check and --diff",
       {"/!", "--check", "--diff", "--cmd", "+[Desktop]Tile=1", "WIN.INI"},
       5,
       "would change: WIN.INI\n--- a/WIN.INI\n+++ b/WIN.INI\n@@ -1,2 +1,3 @@\n [Desktop]\r\n Wallpaper=(None)\r\n"
       "+Tile=1\r\n",
       "",
       ini},
      {"and a CMD file too: one name too many",
       {"/!", "--cmd", "+[Desktop]Tile=1", "WIN.INI", "T.CMD"},
       3,
       "",
       "Wrong number of parameters for INI-file\n",
       ini},
      {"--cmd without its line", {"/!", "WIN.INI", "--cmd"}, 3, "", "Missing CMD line after <--cmd>\n", ini},
      {"--help as a CMD line is no option", {"/!", "--cmd", "--help", "WIN.INI"}, 0, "", "", ini},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    dir.Write("WIN.INI", ini);
    // Only one row names T.CMD, and it must fail. Had the file been applied in any row, Tile=2
    // would appear in WIN.INI.
    dir.Write("T.CMD", "+[Desktop]Tile=2\n");
    // PAPER is set for each row; the rows with %PAPER% and IF ENV depend on its value.
    ProcessResult result = RunPrask(row.args, dir.path(), "", {"PAPER=tiles.bmp"});
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(dir.Read("WIN.INI"), row.ini);
    // Holds even for the row whose messages report a rename to WIN.bak: without /b that name is
    // used only during the edit.
    EXPECT_FALSE(dir.Exists("WIN.bak"));
  }
}

// A GRP edit takes the group file alone, the lines of a batch ignore --cmd.
TEST(Binary, CmdLinesForAGroupEditAndNotForABatch) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.File("tmp").c_str(), 0755), 0);
  dir.Write("MAIN.GRI", ReadFileBytes(PRASK_SOURCE_DIR "/examples/MAIN.GRI"));
  // The group is compiled here instead of being stored as a binary sample. ASSERT is used because
  // the edit below has nothing to work on if this fails.
  ASSERT_EQ(RunPrask({"/!", "/c", "MAIN.GRP", "MAIN.GRI"}, dir.path()).status, 0);
  ProcessResult edit = RunPrask({"/!", "/g", "--cmd", "+[Group Info]PRGName=Renamed", "MAIN.GRP"}, dir.path(), "",
                                {"TEMP=" + dir.File("tmp")});
  EXPECT_EQ(edit.status, 0) << edit.err;
  // The edited group is binary, so it is turned back into GRI text, where the new name can be
  // looked for as a plain line.
  ASSERT_EQ(RunPrask({"/!", "/d", "MAIN.GRP", "BACK.GRI"}, dir.path()).status, 0);
  EXPECT_NE(dir.Read("BACK.GRI").find("PRGName=Renamed\r\n"), std::string::npos);

  dir.Write("WIN.INI", "[a]\r\n");
  dir.Write("A.CMD", "+[a]k=1\n");
  dir.Write("RUN.ICM", "WIN.INI A.CMD\n");
  // With a single ICM name /c runs a batch, while above, with two names, it compiled a group.
  // A.CMD sets k to 1 and --cmd would set it to 2, so the 1 found afterwards shows which of them
  // the batch line obeyed.
  ProcessResult batch = RunPrask({"/!", "--cmd", "+[a]k=2", "/c", "RUN.ICM"}, dir.path());
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(dir.Read("WIN.INI"), "[a]\r\nk=1\r\n");
}

TEST(Binary, InternalErrorEndsWithStatus4AndKeepsTheFile) {
  ScratchDir dir;
  // The second line has a value but no key name. Together with the command "@[a]" it leads to the
  // internal error, whose status 4 is distinct from the 3 of an ordinary failure.
  const std::string ini = "[a]\r\n=x\r\n";
  dir.Write("t.ini", ini);
  dir.Write("t.cmd", "@[a]\n");
  ProcessResult result = RunPrask({"/!", "t.ini", "t.cmd"}, dir.path());
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.err, "Internal error:4\n");
  EXPECT_EQ(dir.Read("t.ini"), ini);
}

// Every mode ends with 0 when it did what it was asked, warnings included,
// and with 3 when it did not; a batch runs all its lines and ends with 3
// when one of them failed.
TEST(Binary, ExitStatusPerMode) {
  const std::string ini = "[a]\r\nk=0\r\n";
  const std::string gri = "[Group Info]\r\nPRGName=Main\r\n[Item]\r\nCommand=A.EXE\r\n";
  // Six bytes and 1020 more make 1026, above the 1023 at which the reading of a CMD file stops.
  // The row that uses it puts a good command first, and still expects kExitNotDone.
  const std::string long_line = "+[a]x=" + std::string(1020, 'y') + "\n";
  // Pairs of rows show where the line runs between a warning and a failure: an unknown option, an
  // odd CMD line or an unknown GRI key still gives 0, a file that is missing or cut short does
  // not.
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    int status;
    // Left out by nearly all rows, which then check the status alone. The batch with a failed
    // first line sets it, to prove that its second line was still carried out.
    const char* w_ini = nullptr;  // W.INI afterwards, when checked
  } rows[] = {
      {"INI edit", {{"W.INI", ini}, {"A.CMD", "+[a]k=1\n"}}, {"W.INI", "A.CMD"}, 0},
      {"INI edit with warnings only", {{"W.INI", ini}, {"A.CMD", "x[a]k=1\n+[a]j=1\n"}}, {"-q", "W.INI", "A.CMD"}, 0},
      {"INI edit without commands", {{"W.INI", ini}, {"A.CMD", "; none\n"}}, {"W.INI", "A.CMD"}, 0},
      {"INI edit, INI file missing", {{"A.CMD", "+[a]k=1\n"}}, {"W.INI", "A.CMD"}, kExitNotDone},
      {"INI edit, CMD file missing", {{"W.INI", ini}}, {"W.INI", "A.CMD"}, kExitNotDone},
      {"INI edit, CMD file cut short",
       {{"W.INI", ini}, {"A.CMD", "+[a]k=1\n" + long_line}},
       {"W.INI", "A.CMD"},
       kExitNotDone},
      {"INI edit, one name", {{"W.INI", ini}}, {"W.INI"}, kExitNotDone},
      {"decompile", {{"G.GRP", SampleGroup(2)}}, {"/d", "G.GRP", "G.GRI"}, 0},
      {"decompile, GRP file missing", {}, {"/d", "G.GRP", "G.GRI"}, kExitNotDone},
      {"decompile, GRP file not valid", {{"G.GRP", "not a group"}}, {"/d", "G.GRP", "G.GRI"}, kExitNotDone},
      {"compile", {{"G.GRI", gri}}, {"/c", "G.GRP", "G.GRI"}, 0},
      {"compile with a warning", {{"G.GRI", gri + "Odd=1\r\n"}}, {"/c", "G.GRP", "G.GRI"}, 0},
      {"compile, GRI file missing", {}, {"/c", "G.GRP", "G.GRI"}, kExitNotDone},
      {"GRP edit", {{"G.GRP", SampleGroup(2)}, {"G.CMD", "+[Item 0]IconNr=2\n"}}, {"/g", "G.GRP", "G.CMD"}, 0},
      {"GRP edit without commands", {{"G.GRP", SampleGroup(2)}, {"G.CMD", ";\n"}}, {"/g", "G.GRP", "G.CMD"}, 0},
      {"GRP edit, CMD file missing", {{"G.GRP", SampleGroup(2)}}, {"/g", "G.GRP", "G.CMD"}, kExitNotDone},
      {"GRP edit, GRP file missing", {{"G.CMD", "+[Item 0]IconNr=2\n"}}, {"/g", "G.GRP", "G.CMD"}, kExitNotDone},
      {"batch", {{"W.INI", ini}, {"A.CMD", "+[a]k=1\n"}, {"R.ICM", "W.INI A.CMD\n/? x\n"}}, {"/c", "R.ICM"}, 0},
      {"batch, ICM file missing", {}, {"/c", "R.ICM"}, kExitNotDone},
      {"batch with a failed line goes on",
       {{"W.INI", ini}, {"A.CMD", "+[a]k=1\n"}, {"R.ICM", "NONE.INI A.CMD\nW.INI A.CMD\n"}},
       {"/c", "R.ICM"},
       kExitNotDone,
       "[a]\r\nk=1\r\n"},
      {"batch with a nested failed batch",
       {{"R.ICM", "/c S.ICM\n"}, {"S.ICM", "/d NONE.GRP X.GRI\n"}},
       {"/c", "R.ICM"},
       kExitNotDone},
      {"batch with a line too long", {{"R.ICM", "; " + std::string(1030, 'x') + "\n"}}, {"/c", "R.ICM"}, kExitNotDone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    for (const auto& [name, bytes] : row.files) dir.Write(name, bytes);
    std::vector<std::string> args = {"/!"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    // TEMP is the scratch folder itself, so the rows that edit a group need no extra folder for
    // it.
    ProcessResult result = RunPrask(args, dir.path(), "", {"TEMP=" + dir.path()});
    EXPECT_EQ(result.status, row.status) << result.err << result.out;
    // The null check is needed because comparing a std::string with a null pointer is undefined.
    if (row.w_ini != nullptr) {
      EXPECT_EQ(dir.Read("W.INI"), row.w_ini);
    }
  }
}

}  // namespace
}  // namespace prask
