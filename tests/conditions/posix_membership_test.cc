// The membership test against the system's user and group database. The
// database is made up by nss_wrapper from passwd and group files of the
// test's own; as the wrapper has to be preloaded when a process starts, the
// checks run in a child: this test program started again with the helper
// test below selected.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "src/base/exit.h"
#include "src/conditions/bindery.h"
#include "src/conditions/membership.h"
#include "tests/testing/fake_groups.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"

// Asks IsGroupMember about the groups of a small invented user database and checks both its
// answers and the messages it prints on the way. The fixture writes the database files, and
// RunChild starts a second process that learns through environment variables which groups to test.
// There RunChildChecks makes the calls and writes a plain text report to a file, which RunChild
// parses into a map by group name for the tests to compare. The line format of that report is
// known only to RunChildChecks and RunChild, so the two have to change together.
extern char** environ;

namespace prask {
namespace {

// An absolute path for one architecture; where it cannot be read, SetUp skips the tests instead of
// failing them.
constexpr char kNssWrapper[] = "/usr/lib/x86_64-linux-gnu/libnss_wrapper.so";
constexpr char kGroupsVar[] = "PRASK_NSS_GROUPS";      // groups to test, comma-separated
constexpr char kSegmentsVar[] = "PRASK_NSS_SEGMENTS";  // a group whose segments to list
constexpr char kOutVar[] = "PRASK_NSS_OUT";            // where the child writes its findings

// Empty text gives no parts, and a separator at the very end adds no empty part: "a,b," gives "a"
// and "b", while "a,,b" gives three parts. RunChild relies on this, as each line of the report
// ends with a line break.
std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// The child's side: for each group a block "== <group>\t<0|1>" followed by
// the messages of IsGroupMember at verbosity 9; then, for the segments group,
// one line "seg <n> <nonzero IDs> <more flag>" per segment the client calls serve.
std::string RunChildChecks() {
  std::string report;
  const char* groups = std::getenv(kGroupsVar);
  for (const std::string& group : SplitOn(groups != nullptr ? groups : "", ',')) {
    TestPlatform platform;
    ScopedPlatform real_groups(WithGroups(NativePlatform().groups));

    std::string result;
    try {
      result = IsGroupMember(LogAt(9), group) ? "1" : "0";
    } catch (const ProgramEnd& end) {
      result = "end " + std::to_string(end.status);
    }
    report += "== " + group + "\t" + result + "\n" + platform.console.err + platform.console.out;
  }
  const char* segments_group = std::getenv(kSegmentsVar);
  if (segments_group != nullptr) {
    Bindery bindery(*NativePlatform().groups);
    NwConnHandle conn = 0;
    bindery.NWGetDefaultConnectionID(&conn);
    NwObjectId id = kNwScanStart;
    char name[kNwNameSize] = {};
    uint16_t type = 0;
    uint8_t has_properties = 0, flags = 0, security = 0;
    if (bindery.ScanObject(conn, segments_group, bindery.SwapBytes(kNwGroupType), &id, name, &type, &has_properties,
                           &flags, &security) == 0) {
      uint8_t more = 1;
      for (uint32_t segment = 1; more != 0; ++segment) {
        uint8_t value[kNwSegmentSize];
        uint8_t property_flags = 0;
        if (bindery.ReadPropertyValue(conn, name, type, "GROUP_MEMBERS", segment, value, &more, &property_flags) != 0) {
          report += "seg " + std::to_string(segment) + " failed\n";
          break;
        }
        int ids = 0;
        for (size_t i = 0; i < kNwIdsPerSegment; ++i) {
          NwObjectId member;
          std::memcpy(&member, value + i * sizeof member, sizeof member);
          if (member != 0) ++ids;
        }
        report += "seg " + std::to_string(segment) + " " + std::to_string(ids) + " " + std::to_string(more) +
                  ((property_flags & kNwPropertySet) != 0 ? " set" : " raw") + "\n";
      }
    }
  }
  return report;
}

// Started only as the child (see below); skipped when run by hand.
TEST(DISABLED_NssChild, Run) {
  const char* out = std::getenv(kOutVar);
  if (out == nullptr) GTEST_SKIP() << "runs only as the child of the nss_wrapper tests";
  // The stream is a temporary: it is flushed and closed at the end of this statement, so the
  // report is complete before the process ends.
  std::ofstream(out, std::ios::binary) << RunChildChecks();
}

// The part of the report about one group. Each line in `messages` ends with "\n", which RunChild
// puts back after splitting. The entry under the empty name has segment lines and no result.
struct ChildResult {
  std::string result;  // "1", "0" or "end <status>"
  std::string messages;
};

class PosixGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kNssWrapper, R_OK) != 0) {
      GTEST_SKIP() << "nss_wrapper is not installed (" << kNssWrapper << "); apt-get install libnss-wrapper";
    }
    uid_ = std::to_string(::getuid());
    std::string passwd = "fred:x:" + uid_ +
                         ":3003:Fred:/home/fred:/bin/sh\n"
                         "alice:x:2001:2001:Alice:/home/alice:/bin/sh\n"
                         "bob:x:2002:2002:Bob:/home/bob:/bin/sh\n";
    std::string many;  // u1 .. u70
    for (int i = 1; i <= 70; ++i) {
      passwd += "u" + std::to_string(i) + ":x:" + std::to_string(5000 + i) + ":2001::/:/bin/sh\n";
      many += (i > 1 ? "," : "") + ("u" + std::to_string(i));
    }
    std::string forty = many.substr(0, many.find(",u41"));
    dir_.Write("passwd", passwd);
    dir_.Write("group",
               "staff:x:3001:alice,fred,bob\n"
               "devs:x:3002:alice,bob\n"
               "fredprimary:x:3003:alice\n"
               "ghosts:x:3004:nobodyhere,fred\n"
               "big:x:3005:" +
                   forty +
                   ",fred\n"
                   "huge:x:3006:" +
                   many +
                   "\n"
                   "Admins:x:3007:alice\n"
                   "ADMINS:x:3008:fred\n"
                   "Mixed:x:3009:fred\n"
                   "lonely:x:3010:\n"
                   "FRED:x:3011:bob\n"
                   "Domain Users:x:3012:alice,fred\n");
  }

  // Runs the child with `groups` (and the segments of `segments_group`) and
  // returns its findings per group; the segment lines under "".
  std::map<std::string, ChildResult> RunChild(const std::string& groups, const std::string& segments_group = "") {
    std::vector<std::string> env;
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      if (entry.rfind("LD_PRELOAD=", 0) == 0 || entry.rfind("NSS_WRAPPER_", 0) == 0) continue;
      if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
        asan = entry + ":verify_asan_link_order=0:detect_leaks=0";
        continue;
      }
      env.push_back(entry);
    }
    env.push_back(asan);
    env.push_back(std::string("LD_PRELOAD=") + kNssWrapper);
    env.push_back("NSS_WRAPPER_PASSWD=" + dir_.File("passwd"));
    env.push_back("NSS_WRAPPER_GROUP=" + dir_.File("group"));
    env.push_back(std::string(kGroupsVar) + "=" + groups);
    if (!segments_group.empty()) env.push_back(std::string(kSegmentsVar) + "=" + segments_group);
    env.push_back(std::string(kOutVar) + "=" + dir_.File("out"));
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=DISABLED_NssChild.Run";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::vector<char*> argv = {&self[0], &filter[0], &disabled[0], nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = dir_.File("child.log");
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    std::map<std::string, ChildResult> results;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start the child: " << std::strerror(spawned);
      return results;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !dir_.Exists("out")) {
      ADD_FAILURE() << "child failed, status " << status << ":\n" << dir_.Read("child.log");
      return results;
    }
    std::string current;
    for (const std::string& line : SplitOn(dir_.Read("out"), '\n')) {
      if (line.rfind("== ", 0) == 0) {
        size_t tab = line.find('\t', 3);
        current = line.substr(3, tab - 3);
        results[current].result = line.substr(tab + 1);
      } else if (line.rfind("seg ", 0) == 0) {
        results[""].messages += line + "\n";
      } else {
        results[current].messages += line + "\n";
      }
    }
    return results;
  }

  std::string uid_;
  ScratchDir dir_;
};

TEST_F(PosixGroupsTest, MembershipFromTheDatabase) {
  struct Row {
    std::string group;
    std::string result;
    std::string trace;  // the messages after "Scanning for : "
  };
  const std::vector<Row> rows = {
      {"staff", "1", "Objectname :staff\nBuffer contains: alice\nBuffer contains: fred\n"},
      {"STAFF", "1", "Objectname :staff\nBuffer contains: alice\nBuffer contains: fred\n"},
      {"devs", "0", "Objectname :devs\nBuffer contains: alice\nBuffer contains: bob\n"},
      {"nosuch", "0", ""},
      // The login user comes last in its primary group.
      {"fredprimary", "1", "Objectname :fredprimary\nBuffer contains: alice\nBuffer contains: fred\n"},
      {"ghosts", "1", "Objectname :ghosts\nNWGetObjectName:failed 89fc\nBuffer contains: fred\n"},
      // Names that differ by case are different groups, both found.
      {"admins", "1", "Objectname :Admins\nBuffer contains: alice\nObjectname :ADMINS\nBuffer contains: fred\n"},
      {"mixed", "1", "Objectname :Mixed\nBuffer contains: fred\n"},
      {"lonely", "0", "Objectname :lonely\n"},
      // A group named like the user is just a group.
      {"fred", "0", "Objectname :FRED\nBuffer contains: bob\n"},
      // A blank is a character of the name, as Windows domains have it.
      {"domain users", "1", "Objectname :Domain Users\nBuffer contains: alice\nBuffer contains: fred\n"},
      {"Domain", "0", ""},
  };
  std::string groups;
  for (const Row& row : rows) groups += (groups.empty() ? "" : ",") + row.group;
  std::map<std::string, ChildResult> results = RunChild(groups);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.group);
    ASSERT_EQ(results.count(row.group), 1u);
    EXPECT_EQ(results[row.group].result, row.result);
    std::string head = "Ismemeber of : " + row.group + "\nLogin name: fred\nScanning for : ";
    const std::string& messages = results[row.group].messages;
    ASSERT_EQ(messages.compare(0, head.size(), head), 0) << messages;
    size_t trace = messages.find('\n', head.size()) + 1;
    EXPECT_EQ(messages.substr(trace), row.trace);
  }
}

TEST_F(PosixGroupsTest, SetsOverSeveralSegments) {
  std::map<std::string, ChildResult> results = RunChild("big,huge", "huge");
  ASSERT_EQ(results.count("big"), 1u);
  ASSERT_EQ(results.count("huge"), 1u);
  // fred is the 41st member of big: found in the second segment.
  EXPECT_EQ(results["big"].result, "1");
  const std::string& big = results["big"].messages;
  EXPECT_NE(big.find("Buffer contains: u40\nBuffer contains: fred\n"), std::string::npos) << big;
  // huge lists 70 users, fred not among them: every one is read.
  EXPECT_EQ(results["huge"].result, "0");
  const std::string& huge = results["huge"].messages;
  size_t read = 0;
  for (size_t at = huge.find("Buffer contains: "); at != std::string::npos;
       at = huge.find("Buffer contains: ", at + 1)) {
    ++read;
  }
  EXPECT_EQ(read, 70u);
  EXPECT_NE(huge.find("Buffer contains: u70\n"), std::string::npos);
  EXPECT_EQ(results[""].messages, "seg 1 32 1 set\nseg 2 32 1 set\nseg 3 6 0 set\n");
}

TEST_F(PosixGroupsTest, FullTraceOrder) {
  std::map<std::string, ChildResult> results = RunChild("Staff");
  ASSERT_EQ(results.count("Staff"), 1u);
  EXPECT_EQ(results["Staff"].result, "1");
  EXPECT_EQ(results["Staff"].messages,
            "Ismemeber of : Staff\n"
            "Login name: fred\n"
            "Scanning for : STAFF\n"
            "Objectname :staff\n"
            "Buffer contains: alice\n"
            "Buffer contains: fred\n");
}

}  // namespace
}  // namespace prask
