// Runs of the binary killed with SIGKILL at moments spread over the whole
// run: whatever the moment, the file being rewritten holds its complete old
// or its complete new content, and what a killed run leaves behind never
// stands under the file's name.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <map>

#include "gtest/gtest.h"
#include "tests/testing/app_samples.h"
#include "tests/testing/app_spawn.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

using Micros = std::chrono::microseconds;
using SteadyClock = std::chrono::steady_clock;

// Runs that must die by the signal; more are started when some end first.
constexpr int kKills = 50;
constexpr int kMaxAttempts = 3 * kKills;
// Killed runs whose leftovers are kept for the last, complete run to meet.
constexpr size_t kLeftoversKept = 2;
constexpr std::chrono::milliseconds kMarkerTimeout(20000);

void SleepFor(Micros delay) {
  if (delay.count() <= 0) return;
  struct timespec pause;
  pause.tv_sec = static_cast<time_t>(delay.count() / 1000000);
  pause.tv_nsec = static_cast<long>(delay.count() % 1000000) * 1000;
  while (::nanosleep(&pause, &pause) != 0) {
  }
}

// The moment of kill number `attempt`, as a share of the run: the golden
// ratio sequence covers [0, 1.1) evenly in every prefix, so each stretch of
// the run gets its share, and a few kills come after the run has ended.
double KillShare(int attempt) { return std::fmod(0.5 + attempt * 0.6180339887498949, 1.0) * 1.1; }

Micros Since(SteadyClock::time_point start) {
  return std::chrono::duration_cast<Micros>(SteadyClock::now() - start);
}

// A run to kill again and again.
struct Campaign {
  std::function<std::vector<std::string>(int attempt)> args;
  ChildSetup setup;
  // When set, every second kill is timed from the moment this text shows on
  // standard error, so that the last stretch of the run (the writing of
  // the new file) gets more kills.
  std::string marker;
  // Without a marker, when above 0: every second kill falls in this last
  // share of the run (or a little after it), where the new file is written.
  double tail = 0;
};

struct Timing {
  Micros whole{0};         // from the start of the run to its end
  Micros after_marker{0};  // from the marker to the end
};

// Times one complete run; the shorter of two, as a slow first run (cold
// caches) would put many kills after the end of later runs.
Timing TimeRun(const Campaign& campaign, const std::function<void()>& reset) {
  Timing best;
  for (int i = 0; i < 2; ++i) {
    reset();
    SteadyClock::time_point start = SteadyClock::now();
    PraskChild child(campaign.args(0), campaign.setup);
    Micros marker_at{0};
    if (!campaign.marker.empty()) {
      EXPECT_TRUE(child.WaitForErr(campaign.marker, kMarkerTimeout)) << child.Err();
      marker_at = Since(start);
    }
    EXPECT_EQ(child.Wait(), 0) << child.Err();
    Micros whole = Since(start);
    if (i == 0 || whole < best.whole) best = Timing{whole, whole - marker_at};
  }
  return best;
}

// The bytes of the file at `path`, read in one go: the files here are tens
// of megabytes, read after every run.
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

// The leftovers of killed runs: all are checked; the newest few are kept so
// that a later run meets them, the others removed to spare the disk.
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
  std::deque<std::string> kept_;
  int seen_ = 0;
};

struct Tally {
  int attempts = 0;
  int killed = 0;
  int finished = 0;
};

// Starts the campaign's run, kills it at the moment of `attempt` and calls
// `check` with whether the signal ended it, until kKills runs were killed.
// `check` restores the old files when the run got through, and adds what
// it found to `leftovers`, which are then pruned.
Tally KillAgainAndAgain(const Campaign& campaign, const Timing& timing, Leftovers* leftovers,
                        const std::function<void(int attempt, bool killed)>& check) {
  Tally tally;
  for (int attempt = 0; tally.killed < kKills && attempt < kMaxAttempts; ++attempt) {
    ++tally.attempts;
    const bool from_marker = !campaign.marker.empty() && attempt % 2 == 1;
    const bool in_tail = campaign.marker.empty() && campaign.tail > 0 && attempt % 2 == 1;
    const Micros span = from_marker ? timing.after_marker : timing.whole;
    double share = KillShare(from_marker || in_tail ? attempt / 2 : attempt);
    if (in_tail) share = 1 - campaign.tail + share * campaign.tail;
    const Micros delay(static_cast<long long>(share * static_cast<double>(span.count())));
    SteadyClock::time_point start = SteadyClock::now();
    PraskChild child(campaign.args(attempt), campaign.setup);
    if (from_marker) {
      child.WaitForErr(campaign.marker, kMarkerTimeout);
      start = SteadyClock::now();
    }
    SleepFor(delay - Since(start));
    child.Kill();
    const bool killed = child.KilledBySignal(SIGKILL);
    if (killed) {
      ++tally.killed;
    } else {
      ++tally.finished;
      EXPECT_EQ(child.Wait(), 0) << child.Err();
    }
    check(attempt, killed);
    leftovers->Prune();
    if (::testing::Test::HasFailure()) break;
  }
  return tally;
}

bool IsPrefixOf(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
}

// Looks at the INI-style target `name` in `dir` after a run: it must hold
// `old_bytes` or `new_bytes`; the backup `backup` (when there is one) the old
// bytes; a replacement's temporary file a beginning of the new bytes; and
// nothing else may stand in the folder but `others`. Returns whether the
// target holds the new bytes.
bool CheckFolder(const ScratchDir& dir, const std::string& name, const std::string& backup,
                 const std::vector<std::string>& others, const std::string& old_bytes,
                 const std::string& new_bytes, Leftovers* leftovers, int* mid_write) {
  bool temp_seen = false;
  for (const std::string& entry : NamesIn(dir.path())) {
    if (entry == name || std::find(others.begin(), others.end(), entry) != others.end()) continue;
    if (entry == backup) {
      EXPECT_TRUE(Slurp(dir.File(entry)) == old_bytes) << "the backup " << entry << " does not hold the old content";
    } else if (IsReplacementTemp(entry)) {
      std::string part = Slurp(dir.File(entry));
      EXPECT_TRUE(IsPrefixOf(part, new_bytes)) << entry << " is no beginning of the new content";
      if (leftovers->Add(dir.File(entry)) && !part.empty()) temp_seen = true;
    } else {
      ADD_FAILURE() << "unexpected file " << entry;
    }
  }
  if (temp_seen) ++*mid_write;
  const std::string now = Slurp(dir.File(name));
  const bool is_new = now == new_bytes;
  EXPECT_TRUE(is_new || now == old_bytes) << name << " holds " << now.size() << " bytes, neither the old "
                                          << old_bytes.size() << " nor the new " << new_bytes.size();
  return is_new;
}

// The size of a file for whose edit a run takes about `target`, from a
// timed run on a file of `probe_bytes`; at least `min_bytes`, at most
// `max_bytes`. The sanitizer build is several times slower and gets a
// smaller file.
size_t SizeFor(Micros target, size_t probe_bytes, Micros probe_time, size_t min_bytes, size_t max_bytes) {
  double bytes = static_cast<double>(probe_bytes) * static_cast<double>(target.count()) /
                 static_cast<double>(std::max<long long>(probe_time.count(), 1));
  return std::clamp(static_cast<size_t>(bytes), min_bytes, max_bytes);
}

TEST(KillDuringRewrite, IniFileIsAlwaysItsWholeOldOrWholeNewContent) {
  ScratchDir dir;
  const std::string cmd = "+[S1]K5=changed early in the file\n-[S2]K7\n+[Last]Added=at the very end\n";
  dir.Write("SETUP.CMD", cmd);
  ChildSetup setup;
  setup.cwd = dir.path();
  // Even attempts edit without, odd ones with a backup: the new content is
  // the same, and a killed run may leave the backup either way.
  Campaign campaign;
  campaign.args = [](int attempt) {
    std::vector<std::string> args = {"/!", "WIN.INI", "SETUP.CMD"};
    if (attempt % 2 == 1) args.push_back("/b");
    return args;
  };
  campaign.setup = setup;

  const size_t probe_bytes = 4u << 20;
  std::string old_ini = SampleIni(probe_bytes);
  Timing probe = TimeRun(campaign, [&] { dir.Write("WIN.INI", old_ini); });
  old_ini = SampleIni(SizeFor(Micros(400000), probe_bytes, probe.whole, 4u << 20, 32u << 20));
  auto reset = [&] { dir.Write("WIN.INI", old_ini); };
  reset();
  ASSERT_EQ(RunToEnd(campaign.args(0), setup), 0);
  const std::string new_ini = dir.Read("WIN.INI");
  ASSERT_NE(new_ini, old_ini);
  ASSERT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"SETUP.CMD", "WIN.INI"}));
  Timing timing = TimeRun(campaign, reset);
  reset();

  Leftovers leftovers;
  int mid_write = 0;
  int new_after_kill = 0;
  Tally tally = KillAgainAndAgain(campaign, timing, &leftovers, [&](int attempt, bool killed) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    bool is_new = CheckFolder(dir, "WIN.INI", "WIN.bak", {"SETUP.CMD"}, old_ini, new_ini, &leftovers, &mid_write);
    if (is_new && killed) ++new_after_kill;
    if (is_new) reset();
  });
  EXPECT_GE(tally.killed, kKills) << tally.attempts << " attempts, " << tally.finished << " ran to their end";
  EXPECT_GE(mid_write, kKills / 5) << "too few kills hit the writing of the new file";
  RecordProperty("ini_bytes", static_cast<int>(old_ini.size()));
  RecordProperty("kills_mid_write", mid_write);
  RecordProperty("kills_after_the_new_file_stood", new_after_kill);

  // A later run ignores what killed runs left and replaces an old backup.
  ASSERT_GT(leftovers.seen(), 0);
  const std::map<std::string, std::string> left = leftovers.Contents();
  ASSERT_EQ(RunToEnd(campaign.args(0), setup), 0);
  EXPECT_TRUE(dir.Read("WIN.INI") == new_ini);
  EXPECT_FALSE(dir.Exists("WIN.bak"));
  EXPECT_TRUE(leftovers.Contents() == left) << "the leftovers of killed runs stay as they were";
}

TEST(KillDuringRewrite, GroupFileOfAGrpEditIsAlwaysItsWholeOldOrWholeNewContent) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.File("tmp").c_str(), 0700), 0);
  const std::string old_grp = SampleGroup(200);
  dir.Write("G.GRP", old_grp);
  dir.Write("G.CMD", "+[Item 3]IconNr=9\n-[Item 150]\n+[Added item]Command=NEW.EXE\n");
  ChildSetup setup;
  setup.cwd = dir.path();
  setup.env = {"TEMP=" + dir.File("tmp"), "TMP="};
  Campaign campaign;
  campaign.args = [](int attempt) {
    std::vector<std::string> args = {"/!", "/v5", "/g", "G.GRP", "G.CMD"};
    if (attempt % 4 >= 2) args.push_back("/b");
    return args;
  };
  campaign.setup = setup;
  campaign.marker = "GRP-CO-GRP: ";
  auto reset = [&] {
    dir.Write("G.GRP", old_grp);
    ::unlink(dir.File("G.GRb").c_str());
  };

  ASSERT_EQ(RunToEnd(campaign.args(0), setup), 0);
  const std::string new_grp = dir.Read("G.GRP");
  ASSERT_NE(new_grp, old_grp);
  ASSERT_TRUE(NamesIn(dir.File("tmp")).empty());
  Timing timing = TimeRun(campaign, reset);
  reset();

  Leftovers leftovers;
  int mid_write = 0;
  int temp_leftovers = 0;
  Tally tally = KillAgainAndAgain(campaign, timing, &leftovers, [&](int attempt, bool) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    bool is_new = CheckFolder(dir, "G.GRP", "G.GRb", {"G.CMD", "tmp"}, old_grp, new_grp, &leftovers, &mid_write);
    // The temporary GRI file, its INI backup and the INI rewrite's own
    // temporary file stay where the killed run made them.
    for (const std::string& entry : NamesIn(dir.File("tmp"))) {
      EXPECT_TRUE(IsGrpEditTemp(entry) || IsReplacementTemp(entry)) << "unexpected file tmp/" << entry;
      if (leftovers.Add(dir.File("tmp/" + entry))) ++temp_leftovers;
    }
    if (is_new) reset();
  });
  EXPECT_GE(tally.killed, kKills) << tally.attempts << " attempts, " << tally.finished << " ran to their end";
  EXPECT_GT(temp_leftovers, 0) << "no kill hit the run while its temporary file stood";
  RecordProperty("kills_mid_write", mid_write);

  reset();
  const std::map<std::string, std::string> left = leftovers.Contents();
  ASSERT_EQ(RunToEnd(campaign.args(0), setup), 0);
  EXPECT_TRUE(dir.Read("G.GRP") == new_grp);
  EXPECT_TRUE(leftovers.Contents() == left) << "the leftovers of killed runs stay as they were";
}

TEST(KillDuringRewrite, GroupFileOfAGriCompileIsAlwaysItsWholeOldOrWholeNewContent) {
  ScratchDir dir;
  const std::string old_grp = SampleGroup(20);
  dir.Write("G.GRP", old_grp);
  ChildSetup setup;
  setup.cwd = dir.path();
  Campaign campaign;
  campaign.args = [](int attempt) {
    std::vector<std::string> args = {"/!", "/c", "G.GRP", "BULKY.GRI"};
    if (attempt % 4 >= 2) args.push_back("/b");
    return args;
  };
  campaign.setup = setup;
  // The image is written in the last milliseconds of the run.
  campaign.tail = 0.15;
  auto reset = [&] {
    dir.Write("G.GRP", old_grp);
    ::unlink(dir.File("G.GRb").c_str());
  };

  const size_t probe_bytes = 2u << 20;
  dir.Write("BULKY.GRI", SampleBulkyGri(300, probe_bytes));
  Timing probe = TimeRun(campaign, reset);
  const std::string gri = SampleBulkyGri(300, SizeFor(Micros(300000), probe_bytes, probe.whole, 2u << 20, 32u << 20));
  dir.Write("BULKY.GRI", gri);
  reset();
  std::string out;
  ASSERT_EQ(RunToEnd(campaign.args(0), setup, &out), 0);
  ASSERT_EQ(out, "");
  const std::string new_grp = dir.Read("G.GRP");
  ASSERT_NE(new_grp, old_grp);
  Timing timing = TimeRun(campaign, reset);
  reset();

  Leftovers leftovers;
  int mid_write = 0;
  Tally tally = KillAgainAndAgain(campaign, timing, &leftovers, [&](int attempt, bool) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    bool is_new = CheckFolder(dir, "G.GRP", "G.GRb", {"BULKY.GRI"}, old_grp, new_grp, &leftovers, &mid_write);
    if (is_new) reset();
  });
  EXPECT_GE(tally.killed, kKills) << tally.attempts << " attempts, " << tally.finished << " ran to their end";
  RecordProperty("gri_bytes", static_cast<int>(gri.size()));
  RecordProperty("kills_mid_write", mid_write);
  EXPECT_TRUE(dir.Read("BULKY.GRI") == gri);

  reset();
  const std::map<std::string, std::string> left = leftovers.Contents();
  ASSERT_EQ(RunToEnd(campaign.args(0), setup), 0);
  EXPECT_TRUE(dir.Read("G.GRP") == new_grp);
  EXPECT_TRUE(leftovers.Contents() == left);
}

// The GRI text without the time of its making, which differs from run to run.
std::string WithoutDate(const std::string& gri) {
  const std::string head = "; Decompiled at ";
  size_t start = gri.find(head);
  if (start == std::string::npos) return gri;
  size_t end = gri.find("\r\n", start);
  return gri.substr(0, start + head.size()) + (end == std::string::npos ? "" : gri.substr(end));
}

TEST(KillDuringRewrite, GriFileOfADecompileIsAlwaysItsWholeOldOrWholeNewContent) {
  ScratchDir dir;
  dir.Write("G.GRP", SampleGroup(250));
  const std::string old_gri = "; an older GRI text, edited by hand\r\n[Group Info]\r\nPRGName=Old\r\n";
  ChildSetup setup;
  setup.cwd = dir.path();
  Campaign campaign;
  campaign.args = [](int) { return std::vector<std::string>{"/!", "/d", "G.GRP", "G.GRI"}; };
  campaign.setup = setup;
  auto reset = [&] { dir.Write("G.GRI", old_gri); };
  reset();
  ASSERT_EQ(RunToEnd(campaign.args(0), setup), 0);
  const std::string new_gri = WithoutDate(dir.Read("G.GRI"));
  ASSERT_NE(new_gri, old_gri);
  Timing timing = TimeRun(campaign, reset);
  reset();

  Leftovers leftovers;
  int mid_write = 0;
  Tally tally = KillAgainAndAgain(campaign, timing, &leftovers, [&](int attempt, bool) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    // The temporary file holds a beginning of the new text, date and all.
    for (const std::string& entry : NamesIn(dir.path())) {
      if (entry == "G.GRP" || entry == "G.GRI") continue;
      EXPECT_TRUE(IsReplacementTemp(entry)) << "unexpected file " << entry;
      const std::string part = WithoutDate(Slurp(dir.File(entry)));
      EXPECT_TRUE(IsPrefixOf(part, new_gri)) << entry << " is no beginning of the new text";
      if (leftovers.Add(dir.File(entry)) && !part.empty()) ++mid_write;
    }
    const std::string now = Slurp(dir.File("G.GRI"));
    const bool is_new = WithoutDate(now) == new_gri;
    EXPECT_TRUE(is_new || now == old_gri) << "G.GRI holds " << now.size() << " bytes, neither the old "
                                          << old_gri.size() << " nor the new " << new_gri.size();
    if (is_new) reset();
  });
  EXPECT_GE(tally.killed, kKills) << tally.attempts << " attempts, " << tally.finished << " ran to their end";
  RecordProperty("kills_mid_write", mid_write);
}

}  // namespace
}  // namespace prask
