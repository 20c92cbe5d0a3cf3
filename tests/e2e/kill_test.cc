// Runs of the binary killed with SIGKILL at chosen system calls of a
// rewrite (the first, the middle and the last writes, every flush to disk,
// link, rename and unlink, each just before and just after the call):
// whatever the moment, the file being rewritten holds its complete old or
// its complete new content, and what a killed run leaves behind never
// stands under the file's name. A preloaded library (tests/testing/
// kill_at_call.cc) counts the calls and kills the run at the chosen one, so
// each kill hits the moment it means however loaded the machine is.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <sstream>

#include "gtest/gtest.h"
#include "tests/e2e/preloaded.h"
#include "tests/testing/app_samples.h"
#include "tests/testing/app_spawn.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

// Killed runs whose leftovers are kept for the last, complete run to meet
// (the runs in between remove those of their own target).
constexpr size_t kLeftoversKept = 2;

// The calls the preload library counts, by the names it takes.
const char* const kCalls[] = {"write", "fsync", "fdatasync", "link", "rename", "unlink"};
// The only call a run may make more or fewer times from run to run: the
// background flush of a large file runs when its thread gets the processor.
constexpr char kBackgroundFlush[] = "fdatasync";
// The empty lock file a killed run may leave in a folder where it held a
// lock; the next run there removes it when it lets go.
constexpr char kLockFile[] = ".prask.lock";

// The bytes of the file at `path`, read in one go: the files here are
// megabytes, read after every run.
std::string Slurp(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return bytes;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0) bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  ::close(fd);
  return bytes;
}

bool IsPrefixOf(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// The GRI text without the time of its making, which differs from run to run.
std::string WithoutDate(const std::string& gri) {
  const std::string head = "; Decompiled at ";
  size_t start = gri.find(head);
  if (start == std::string::npos) return gri;
  size_t end = gri.find("\r\n", start);
  return gri.substr(0, start + head.size()) + (end == std::string::npos ? "" : gri.substr(end));
}

// The leftovers of killed runs: all are checked; the newest few are kept so
// that a later run meets them, the others removed to spare the disk. A
// later run that rewrites the same file removes its temporary files itself.
class Leftovers {
 public:
  // Returns false when `path` was added before (a kept file of an earlier run).
  bool Add(const std::string& path) {
    if (std::find(kept_.begin(), kept_.end(), path) != kept_.end()) return false;
    kept_.push_back(path);
    ++seen_;
    return true;
  }
  // Removes all but the newest few; called once a run's files were checked.
  void Prune() {
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [](const std::string& path) { return !Exists(path); }),
                kept_.end());
    while (kept_.size() > kLeftoversKept) {
      ::unlink(kept_.front().c_str());
      kept_.pop_front();
    }
  }
  // The kept files and their bytes.
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> contents;
    for (const std::string& path : kept_) contents[path] = Slurp(path);
    return contents;
  }
  int seen() const { return seen_; }

 private:
  static bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
  }

  std::deque<std::string> kept_;
  int seen_ = 0;
};

// A run to kill again and again: one row of the table below.
struct Campaign {
  const char* name;
  std::vector<std::string> args;
  std::function<std::map<std::string, std::string>()> inputs;  // files the run reads, by name
  std::string target;                                          // the file the run rewrites
  std::function<std::string()> old_target;                     // its content before the run
  std::string backup;                                          // the backup the run may leave ("": none)
  bool temp_folder;   // TEMP names the sub-folder tmp, where a GRP edit keeps its own files
  bool dated;         // the target is a GRI text with the time of its making
  bool stale_backup;  // a killed run's backup stays for the next runs to meet (with /b, which replaces it)
};

std::vector<Campaign> Campaigns() {
  auto ini = [] { return SampleIni(10u << 20); };  // beyond the step of the background flush
  auto ini_cmd = [] {
    return std::map<std::string, std::string>{
        {"SETUP.CMD", "+[S1]K5=changed early in the file\n-[S2]K7\n+[Last]Added=at the very end\n"}};
  };
  auto grp_cmd = [] {
    return std::map<std::string, std::string>{
        {"G.CMD", "+[Item 3]IconNr=9\n-[Item 150]\n+[Added item]Command=NEW.EXE\n"}};
  };
  auto bulky_gri = [] { return std::map<std::string, std::string>{{"BULKY.GRI", SampleBulkyGri(300, 1u << 20)}}; };
  auto group_200 = [] { return SampleGroup(200); };
  auto group_20 = [] { return SampleGroup(20); };
  return {
      // Without /b a killed run's backup would stay (it is not the next run's
      // to delete), and the next run would make none.
      {"IniEdit", {"/!", "WIN.INI", "SETUP.CMD"}, ini_cmd, "WIN.INI", ini, "WIN.bak", false, false, false},
      {"IniEditWithBackup",
       {"/!", "WIN.INI", "SETUP.CMD", "/b"},
       ini_cmd,
       "WIN.INI",
       ini,
       "WIN.bak",
       false,
       false,
       true},
      {"GrpEdit", {"/!", "/v5", "/g", "G.GRP", "G.CMD"}, grp_cmd, "G.GRP", group_200, "G.GRb", true, false, false},
      {"GrpEditWithBackup",
       {"/!", "/v5", "/g", "G.GRP", "G.CMD", "/b"},
       grp_cmd,
       "G.GRP",
       group_200,
       "G.GRb",
       true,
       false,
       false},
      {"GriCompile", {"/!", "/c", "G.GRP", "BULKY.GRI"}, bulky_gri, "G.GRP", group_20, "G.GRb", false, false, false},
      {"GriCompileWithBackup",
       {"/!", "/c", "G.GRP", "BULKY.GRI", "/b"},
       bulky_gri,
       "G.GRP",
       group_20,
       "G.GRb",
       false,
       false,
       false},
      {"GrpDecompile",
       {"/!", "/d", "G.GRP", "G.GRI"},
       [] {
         return std::map<std::string, std::string>{{"G.GRP", SampleGroup(250)}};
       },
       "G.GRI",
       [] { return std::string("; an older GRI text, edited by hand\r\n[Group Info]\r\nPRGName=Old\r\n"); },
       "",
       false,
       true,
       false},
  };
}

// The calls of a complete run, by name, as the preload library counted them.
std::map<std::string, long> ReadTally(const std::string& path) {
  std::map<std::string, long> tally;
  std::istringstream in(ReadFileBytes(path));
  std::string call;
  long count = 0;
  while (in >> call >> count) tally[call] = count;
  return tally;
}

// The calls of a kind to kill at, from 1 to `count`: all of a few, else the
// first two, the middle one and the last two.
std::vector<long> KillPoints(long count) {
  std::vector<long> points;
  if (count <= 6) {
    for (long n = 1; n <= count; ++n) points.push_back(n);
    return points;
  }
  return {1, 2, count / 2, count - 1, count};
}

class KillDuringRewrite : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    campaign_ = Campaigns()[GetParam()];
    setup_.cwd = dir_.path();
    if (campaign_.temp_folder) {
      ASSERT_EQ(::mkdir(dir_.File("tmp").c_str(), 0700), 0);
      setup_.env = {"TEMP=" + dir_.File("tmp"), "TMP="};
    }
    AddPreload(&setup_.env);
    for (const auto& [name, bytes] : campaign_.inputs()) {
      dir_.Write(name, bytes);
      inputs_.push_back(name);
    }
    old_bytes_ = campaign_.old_target();
  }

  void Reset() {
    dir_.Write(campaign_.target, old_bytes_);
    if (!campaign_.stale_backup && !campaign_.backup.empty()) ::unlink(dir_.File(campaign_.backup).c_str());
  }

  std::string Normal(const std::string& bytes) const { return campaign_.dated ? WithoutDate(bytes) : bytes; }

  // Looks at the folder after a run: the target must hold the old or the
  // new bytes; the backup (when there is one) the old bytes; a
  // replacement's temporary file a beginning of the new bytes; tmp only the
  // files of a GRP edit; an empty lock file; and nothing else may stand
  // there but the inputs.
  void CheckFolder() {
    for (const std::string& entry : NamesIn(dir_.path())) {
      if (entry == campaign_.target || std::find(inputs_.begin(), inputs_.end(), entry) != inputs_.end()) continue;
      if (entry == kLockFile) {
        EXPECT_EQ(Slurp(dir_.File(entry)), "");
      } else if (campaign_.temp_folder && entry == "tmp") {
        // The temporary GRI file, its INI backup and the INI rewrite's own
        // temporary file stay where the killed run made them.
        for (const std::string& temp : NamesIn(dir_.File("tmp"))) {
          if (temp == kLockFile) continue;
          EXPECT_TRUE(IsGrpEditTemp(temp) || IsReplacementTemp(temp)) << "unexpected file tmp/" << temp;
          if (leftovers_.Add(dir_.File("tmp/" + temp))) ++grp_edit_temps_;
        }
      } else if (entry == campaign_.backup) {
        EXPECT_TRUE(Slurp(dir_.File(entry)) == old_bytes_)
            << "the backup " << entry << " does not hold the old content";
      } else if (IsReplacementTemp(entry)) {
        const std::string part = Normal(Slurp(dir_.File(entry)));
        EXPECT_TRUE(IsPrefixOf(part, new_bytes_)) << entry << " is no beginning of the new content";
        if (leftovers_.Add(dir_.File(entry)) && !part.empty()) ++mid_write_;
      } else {
        ADD_FAILURE() << "unexpected file " << entry;
      }
    }
    const std::string now = Slurp(dir_.File(campaign_.target));
    EXPECT_TRUE(Normal(now) == new_bytes_ || now == old_bytes_)
        << campaign_.target << " holds " << now.size() << " bytes, neither the old " << old_bytes_.size()
        << " nor the new " << new_bytes_.size();
  }

  Campaign campaign_;
  ScratchDir dir_;
  ChildSetup setup_;
  std::vector<std::string> inputs_;
  std::string old_bytes_;
  std::string new_bytes_;  // normalized
  Leftovers leftovers_;
  int mid_write_ = 0;       // kills that left a temporary file with data
  int grp_edit_temps_ = 0;  // kills that left files of a GRP edit in tmp
};

TEST_P(KillDuringRewrite, TheFileIsAlwaysItsWholeOldOrWholeNewContent) {
  // A complete run gives the new content and counts the calls.
  ScratchDir tally_dir;
  Reset();
  ChildSetup counted = setup_;
  counted.env.push_back("PRASK_KILL_TALLY=" + tally_dir.File("tally"));
  std::string out, err;
  ASSERT_EQ(RunToEnd(campaign_.args, counted, &out, &err), 0) << err;
  new_bytes_ = Normal(dir_.Read(campaign_.target));
  ASSERT_NE(new_bytes_, Normal(old_bytes_));
  const std::map<std::string, long> tally = ReadTally(tally_dir.File("tally"));
  ASSERT_GT(tally.count("write") ? tally.at("write") : 0, 0) << "the preload library counted nothing";
  ASSERT_GT(tally.at("rename"), 0);
  Reset();

  int kills = 0;
  for (const char* call : kCalls) {
    for (long nth : KillPoints(tally.at(call))) {
      for (const char* when : {"", ":after"}) {
        const std::string at = std::string(call) + ":" + std::to_string(nth) + when;
        SCOPED_TRACE("killed at " + at);
        ChildSetup killing = setup_;
        killing.env.push_back("PRASK_KILL_AT=" + at);
        PraskChild child(campaign_.args, killing);
        if (child.KilledBySignal(SIGKILL)) {
          ++kills;
        } else {
          EXPECT_EQ(child.Wait(), 0) << child.Err();
          EXPECT_EQ(call, std::string(kBackgroundFlush)) << "the run ended without making that call";
        }
        CheckFolder();
        Reset();
        leftovers_.Prune();
        if (HasFailure()) return;
      }
    }
  }
  EXPECT_GT(mid_write_, 0) << "no kill left a temporary file with data";
  if (campaign_.temp_folder) {
    EXPECT_GT(grp_edit_temps_, 0) << "no kill left the files of a GRP edit";
  }
  RecordProperty("kills", kills);
  RecordProperty("kills_mid_write", mid_write_);

  // A later run removes the temporary files that killed runs left of its
  // own target, and leaves every other file of theirs as it was.
  ASSERT_GT(leftovers_.seen(), 0);
  leftovers_.Prune();
  const std::map<std::string, std::string> left = leftovers_.Contents();
  ASSERT_EQ(RunToEnd(campaign_.args, setup_), 0);
  EXPECT_TRUE(Normal(dir_.Read(campaign_.target)) == new_bytes_);
  for (const std::string& input : inputs_) {
    EXPECT_TRUE(dir_.Read(input) == campaign_.inputs().at(input)) << input << " changed";
  }
  EXPECT_FALSE(dir_.Exists(kLockFile)) << "the last run to let go of the lock leaves no lock file";
  const std::string own_temp = dir_.File("." + campaign_.target + ".prask-");
  for (const auto& [path, bytes] : left) {
    struct stat st;
    if (path.compare(0, own_temp.size(), own_temp) == 0) {
      EXPECT_NE(::lstat(path.c_str(), &st), 0) << path << " of a killed run was not removed";
    } else {
      EXPECT_TRUE(::lstat(path.c_str(), &st) == 0 && Slurp(path) == bytes) << path << " of a killed run changed";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Campaigns, KillDuringRewrite, ::testing::Range<size_t>(0, Campaigns().size()),
                         [](const ::testing::TestParamInfo<size_t>& row) {
                           return std::string(Campaigns()[row.param].name);
                         });

}  // namespace
}  // namespace prask
