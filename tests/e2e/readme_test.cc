// The examples of README.md, run as a reader runs them.
//
// A fenced block tagged `console` is an example: each line that begins with
// "$ " is a command for /bin/sh, and the lines below it, up to the next
// command or the end of the block, are what it prints, standard output and
// standard error together in the order written, carriage returns removed.
// In an expected line, <date> stands for a local time in the form
// "Sat Jan 14 09:05:30 1995". Every block starts afresh in an empty
// folder that holds a copy of examples/, with `prask` on the PATH naming
// the built binary, TEMP naming an empty folder of its own (TMP unset),
// USER=fred and the C locale. The user and group database is fixed too:
// the process's user is fred, a member of staff and of "Domain Users" and
// not of ADMINS. Fenced blocks of any other tag are not run, so they must
// not hold "$ " lines.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testing/fakes.h"

namespace prask {
namespace {

constexpr char kReadme[] = PRASK_SOURCE_DIR "/README.md";
constexpr char kExamples[] = PRASK_SOURCE_DIR "/examples";
constexpr char kNssWrapper[] = "/usr/lib/x86_64-linux-gnu/libnss_wrapper.so";
constexpr char kFence[] = "```";
constexpr char kCommandMark[] = "$ ";
constexpr char kDatePlaceholder[] = "<date>";

struct Step {
  int line = 0;  // of the command in README.md
  std::string command;
  std::vector<std::string> expected;
};

struct Block {
  std::vector<Step> steps;
};

struct Readme {
  std::vector<Block> blocks;
  std::vector<std::string> problems;  // malformed blocks, hidden examples
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

Readme ParseReadme(const std::string& text) {
  Readme readme;
  std::vector<std::string> lines = Lines(text);
  enum class In { kProse, kConsole, kOther } in = In::kProse;
  int fence_line = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const int number = static_cast<int>(i) + 1;
    const std::string where = "README.md line " + std::to_string(number) + ": ";
    if (in == In::kProse) {
      if (!StartsWith(line, kFence)) continue;
      fence_line = number;
      in = line == std::string(kFence) + "console" ? In::kConsole : In::kOther;
      if (in == In::kConsole) readme.blocks.push_back(Block{});
      continue;
    }
    if (line == kFence) {
      if (in == In::kConsole && readme.blocks.back().steps.empty()) {
        readme.problems.push_back("README.md line " + std::to_string(fence_line) + ": console block without a command");
      }
      in = In::kProse;
      continue;
    }
    if (in == In::kOther) {
      if (StartsWith(line, kCommandMark)) readme.problems.push_back(where + "a command outside a console block");
      continue;
    }
    std::vector<Step>& steps = readme.blocks.back().steps;
    if (StartsWith(line, kCommandMark)) {
      steps.push_back(Step{number, line.substr(2), {}});
    } else if (steps.empty()) {
      readme.problems.push_back(where + "output before the first command of the block");
    } else {
      steps.back().expected.push_back(line);
    }
  }
  if (in != In::kProse) {
    readme.problems.push_back("README.md line " + std::to_string(fence_line) + ": block not closed");
  }
  return readme;
}

// An expected line as a pattern: the text stands for itself, <date> for a
// time of the form "Sat Jan 14 09:05:30 1995".
bool LineMatches(const std::string& expected, const std::string& actual) {
  if (expected.find(kDatePlaceholder) == std::string::npos) return expected == actual;
  static const std::regex kSpecial(R"([.^$|()\[\]{}*+?\\])");
  std::string pattern;
  size_t start = 0;
  for (size_t at; (at = expected.find(kDatePlaceholder, start)) != std::string::npos;) {
    pattern += std::regex_replace(expected.substr(start, at - start), kSpecial, R"(\$&)");
    pattern += R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4})";
    start = at + std::string(kDatePlaceholder).size();
  }
  pattern += std::regex_replace(expected.substr(start), kSpecial, R"(\$&)");
  return std::regex_match(actual, std::regex(pattern));
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The folder of one block: work/ (a copy of examples/, where the commands
// run), bin/prask, tmp/ (TEMP) and the user and group files.
class ExampleFolder {
 public:
  ExampleFolder() {
    namespace fs = std::filesystem;
    fs::create_directory(root_.File("work"));
    fs::create_directory(root_.File("tmp"));
    fs::create_directory(root_.File("bin"));
    fs::copy(kExamples, root_.File("work"));
    fs::create_symlink(PRASK_BINARY, root_.File("bin/prask"));
    const std::string uid = std::to_string(::getuid());
    root_.Write("passwd", "fred:x:" + uid +
                              ":3003:Fred:/home/fred:/bin/sh\n"
                              "alice:x:2001:3002:Alice:/home/alice:/bin/sh\n");
    root_.Write("group", "staff:x:3001:alice,fred\nADMINS:x:3002:alice\nfred:x:3003:\nDomain Users:x:3004:fred\n");

    env_ = {"PATH=" + root_.File("bin") + ":/usr/bin:/bin",
            "HOME=" + root_.File("work"),
            "TEMP=" + root_.File("tmp"),
            "USER=fred",
            "LOGNAME=fred",
            "LC_ALL=C",
            "TZ=UTC",
            std::string("LD_PRELOAD=") + kNssWrapper,
            "NSS_WRAPPER_PASSWD=" + root_.File("passwd"),
            "NSS_WRAPPER_GROUP=" + root_.File("group")};
    // A sanitizer runtime must come first among the libraries, which the
    // preloaded database library is not.
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* outer = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + outer;
    env_.push_back(asan);
    if (const char* ubsan = std::getenv("UBSAN_OPTIONS")) env_.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
  }

  // Runs `command` with /bin/sh in work/; returns what it printed, both
  // streams in the order written, carriage returns removed.
  std::string Run(const std::string& command) const {
    const std::string output = root_.File("output");
    pid_t pid = ::fork();
    if (pid < 0) return "(fork failed)";
    if (pid == 0) {
      int in = ::open("/dev/null", O_RDONLY);
      int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || ::chdir(root_.File("work").c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(out, 2);
      std::vector<std::string> words = {"sh", "-c", command};
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(&word[0]);
      argv.push_back(nullptr);
      std::vector<std::string> env = env_;
      std::vector<char*> envp;
      for (std::string& entry : env) envp.push_back(&entry[0]);
      envp.push_back(nullptr);
      ::execve("/bin/sh", argv.data(), envp.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string text = ReadFileBytes(output);
    std::string kept;
    for (char c : text) {
      if (c != '\r') kept += c;
    }
    return kept;
  }

 private:
  ScratchDir root_;
  std::vector<std::string> env_;
};

Readme LoadReadme() { return ParseReadme(ReadFileBytes(kReadme)); }

TEST(ReadmeExamples, EveryExampleIsAWellFormedConsoleBlock) {
  Readme readme = LoadReadme();
  EXPECT_FALSE(readme.blocks.empty()) << "no console block found in " << kReadme;
  for (const std::string& problem : readme.problems) ADD_FAILURE() << problem;
}

TEST(ReadmeExamples, EveryCommandPrintsWhatTheReadmeShows) {
  if (::access(kNssWrapper, R_OK) != 0) {
    GTEST_SKIP() << "the examples need a fixed user and group database from nss_wrapper (" << kNssWrapper
                 << "); apt-get install libnss-wrapper";
  }
  Readme readme = LoadReadme();
  ASSERT_FALSE(readme.blocks.empty());
  for (const Block& block : readme.blocks) {
    ExampleFolder folder;
    for (const Step& step : block.steps) {
      SCOPED_TRACE("README.md line " + std::to_string(step.line) + ": $ " + step.command);
      const std::string output = folder.Run(step.command);
      std::vector<std::string> actual = Lines(output);
      bool same = actual.size() == step.expected.size() && (output.empty() || output.back() == '\n');
      for (size_t i = 0; same && i < actual.size(); ++i) same = LineMatches(step.expected[i], actual[i]);
      EXPECT_TRUE(same) << "expected:\n" << Joined(step.expected) << "printed:\n" << output;
    }
  }
}

}  // namespace
}  // namespace prask
