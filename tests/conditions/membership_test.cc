/*
 * Checks the group membership test by its answer, its messages and the client calls it makes. A
 * FakeGroupDirectory supplies login user, groups and member names; a Bindery answers the calls
 * from it, and ScriptedFaults, hooked into the Bindery, logs them and makes chosen ones fail or
 * answer differently. The path under test runs from the login name through the scan of objects,
 * their properties and segments of member IDs to the name of each ID, which is compared with the
 * login name. Call counts in ScriptedFaults only rise, so loops whose rows set cues build a new
 * one per row.
 */
#include "src/conditions/membership.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "src/base/exit.h"
#include "src/conditions/bindery.h"
#include "tests/testing/fake_groups.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

using Group = GroupDirectory::Group;

// The calls of a Bindery, logged one line each ("ScanObject 1 STAFF 200
// ffffffff"), with failures and answers of a NetWare server on cue. A cue
// names a call by the count of calls of its kind, from 1.
class ScriptedFaults : public BinderyFaults {
 public:
  // The `nth` call of `call` fails with `code`.
  void Fail(BinderyCall call, int nth, NwCode code) { failures_[{call, nth}] = code; }
  std::set<int> user_objects;        // ScanObject calls whose object is a user
  std::set<int> without_properties;  // ScanObject calls whose object has no properties
  std::set<int> raw_segments;        // ReadPropertyValue calls whose segment is no set of IDs

  std::vector<std::string> log;

  // The call is logged and counted before a failure is looked up, so a failed call is in the log
  // too. A cue strikes once: after Fail(call, 2, code) the first and third calls of that kind
  // still return 0.
  NwCode Fault(BinderyCall call, const std::string& passed) override {
    log.push_back(BinderyCallName(call) + (passed.empty() ? "" : " " + passed));
    int nth = ++counts_[call];
    auto failure = failures_.find({call, nth});
    return failure == failures_.end() ? 0 : failure->second;
  }
  // Reads the count that Fault has already raised for the same call, so a 1 in user_objects means
  // the object found by the first ScanObject.
  void ObjectFound(uint16_t* type, uint8_t* has_properties) override {
    if (user_objects.count(counts_[BinderyCall::kScanObject]) != 0) *type = kNwUserType;
    if (without_properties.count(counts_[BinderyCall::kScanObject]) != 0) *has_properties = 0;
  }
  void SegmentRead(uint8_t* property_flags) override {
    // Clearing all flags also clears the bit that marks the value as a set of IDs.
    if (raw_segments.count(counts_[BinderyCall::kReadPropertyValue]) != 0) *property_flags = 0;
  }

 private:
  std::map<std::pair<BinderyCall, int>, NwCode> failures_;
  // Clearing the log leaves these counts alone, so a cue set later in a test must allow for the
  // calls already made.
  std::map<BinderyCall, int> counts_;
};

constexpr GroupDirectory::Id kFred = 0x501;
constexpr GroupDirectory::Id kAlice = 0x502;
constexpr GroupDirectory::Id kBob = 0x503;
// Has no entry in the names the fixture sets up, so asking for its name fails with 89fc.
constexpr GroupDirectory::Id kNameless = 0x999;

// Groups of one name in turn, each with its own ID.
std::vector<Group> Groups(const std::string& name, const std::vector<std::vector<GroupDirectory::Id>>& member_sets) {
  std::vector<Group> groups;
  for (const std::vector<GroupDirectory::Id>& members : member_sets) {
    // The size is taken before the group is added, so the IDs run 0x1000, 0x1001, 0x1002. The scan
    // tests expect these values in the logged calls.
    groups.push_back(Group{name, 0x1000 + static_cast<GroupDirectory::Id>(groups.size()), members});
  }
  return groups;
}

class MemberTest : public ::testing::Test {
 protected:
  // ID 0x504 bears the login name in lower case, to show that member names are compared with
  // regard to case although group names are not.
  MemberTest() { groups_.names = {{kFred, "FRED"}, {kAlice, "ALICE"}, {kBob, "BOB"}, {0x504, "fred"}}; }

  // IsGroupMember through a Bindery over the fixture's directory and faults.
  bool IsMember(const Logger& log, const std::string& group) {
    // The Bindery is new for each call but faults_ is not, so log and counts run on over several
    // calls within one test.
    Bindery bindery(groups_, &faults_);
    return IsGroupMember(log, group, bindery);
  }

  // The calls of one kind, in order.
  std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> calls;
    for (const std::string& call : faults_.log) {
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix. The prefix may include arguments, which narrows the result to calls with those
      // values.
      if (call.rfind(prefix, 0) == 0) calls.push_back(call);
    }
    return calls;
  }

  TestPlatform platform_;
  FakeGroupDirectory groups_;
  ScriptedFaults faults_;
  // Declared last because it takes the address of groups_. Members are destroyed in reverse order,
  // so the scope ends before the directory and the platform go away.
  ScopedPlatform groups_scope_{WithGroups(&groups_)};
};

TEST_F(MemberTest, TraceShowsEveryStepInOrder) {
  // FRED stands before BOB, so the expected trace, which ends at FRED, also shows that the scan
  // stops at the first match.
  groups_.groups = Groups("STAFF", {{kAlice, kFred, kBob}});
  // The plain test asks the platform's directory.
  EXPECT_TRUE(IsGroupMember(LogAt(9), "staff"));
  EXPECT_EQ(platform_.console.err,
            "Ismemeber of : staff\n"
            "Login name: FRED\n"
            "Scanning for : STAFF\n"
            "Objectname :STAFF\n"
            "Buffer contains: ALICE\n"
            "Buffer contains: FRED\n");
  EXPECT_EQ(platform_.console.out, "");
  EXPECT_EQ(groups_.searched, std::vector<std::string>{"STAFF"});
}

// A directory (and what a server may answer besides) per row, the answer
// for the login FRED asking for "Staff", and the messages at verbosity 9
// after "Scanning for : STAFF".
TEST_F(MemberTest, ScansGroupsPropertiesAndSegments) {
  // A segment holds 32 IDs. Seventy members fill 32 + 32 + 6, which puts FRED at the end of the
  // third segment; forty fill 32 + 8.
  std::vector<GroupDirectory::Id> seventy(69, kAlice);
  seventy.push_back(kFred);
  std::vector<GroupDirectory::Id> forty(40, kBob);
  struct Row {
    std::string name;
    std::vector<Group> groups;
    bool member;
    std::string trace;
    // The defaults let rows without special answers leave both sets out.
    std::set<int> user_objects = {};
    std::set<int> without_properties = {};
  };
  // In the row for an object of another type, the cue turns the first STAFF, the one that lists
  // FRED, into a user. The answer must then be false, and the trace names only the second object.
  // An object without properties is still named, but its members are not read.
  const std::vector<Row> rows = {
      {"listed", Groups("STAFF", {{kFred}}), true, "Objectname :STAFF\nBuffer contains: FRED\n"},
      {"not listed", Groups("STAFF", {{kAlice}}), false, "Objectname :STAFF\nBuffer contains: ALICE\n"},
      {"no such group", Groups("OTHER", {{kFred}}), false, ""},
      {"empty directory", {}, false, ""},
      {"listed in lower case only", Groups("STAFF", {{0x504}}), false, "Objectname :STAFF\nBuffer contains: fred\n"},
      {"an object of another type is passed over",
       Groups("STAFF", {{kFred}, {kAlice}}),
       false,
       "Objectname :STAFF\nBuffer contains: ALICE\n",
       {1}},
      {"an object without properties is passed over",
       Groups("STAFF", {{kFred}}),
       false,
       "Objectname :STAFF\n",
       {},
       {1}},
      {"several groups of the name are examined in turn",
       {Group{"STAFF", 0x1000, {kAlice}}, Group{"Staff", 0x1001, {kBob, kFred}}},
       true,
       "Objectname :STAFF\nBuffer contains: ALICE\nObjectname :Staff\nBuffer contains: BOB\n"
       "Buffer contains: FRED\n"},
      {"a property without a value is passed over", Groups("STAFF", {{}, {kFred}}), true,
       "Objectname :STAFF\nObjectname :STAFF\nBuffer contains: FRED\n"},
      // A directory names no user 0; the calls pass on what it gives.
      {"empty entries are skipped", Groups("STAFF", {{0, 0, kFred}}), true,
       "Objectname :STAFF\nBuffer contains: FRED\n"},
      {"an unreadable member is reported and the next one examined", Groups("STAFF", {{kNameless, kFred}}), true,
       "Objectname :STAFF\nNWGetObjectName:failed 89fc\nBuffer contains: FRED\n"},
      {"a set over three segments", Groups("STAFF", {seventy}), true, ""},
      {"a set over two segments without the user", Groups("STAFF", {forty}), false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    groups_.groups = row.groups;
    // New faults for each row start the counts at 0 again, so a cue of 1 means the first call of
    // this row.
    ScriptedFaults faults;
    faults.user_objects = row.user_objects;
    faults.without_properties = row.without_properties;
    Bindery bindery(groups_, &faults);
    platform_.console.err.clear();
    EXPECT_EQ(IsGroupMember(LogAt(9), "Staff", bindery), row.member);
    const std::string head = "Ismemeber of : Staff\nLogin name: FRED\nScanning for : STAFF\n";
    // Must hold before the substr below: if the text were shorter than the head, substr would
    // throw instead of reporting a mismatch.
    ASSERT_EQ(platform_.console.err.compare(0, head.size(), head), 0) << platform_.console.err;
    // An empty trace is not compared; such a row checks the answer and the head alone.
    if (!row.trace.empty()) {
      EXPECT_EQ(platform_.console.err.substr(head.size()), row.trace);
    }
  }
}

TEST_F(MemberTest, SegmentsAreReadUntilTheMoreFlagIsClear) {
  std::vector<GroupDirectory::Id> seventy(69, kAlice);
  seventy.push_back(kFred);
  groups_.groups = Groups("STAFF", {seventy});
  EXPECT_TRUE(IsMember(LogAt(0), "staff"));
  EXPECT_EQ(Calls("ReadPropertyValue"), (std::vector<std::string>{"ReadPropertyValue 1 STAFF 200 GROUP_MEMBERS 1",
                                                                  "ReadPropertyValue 1 STAFF 200 GROUP_MEMBERS 2",
                                                                  "ReadPropertyValue 1 STAFF 200 GROUP_MEMBERS 3"}));
  // FRED is the last of the 70 entries, so each entry before him is looked up, even though 69 of
  // them are the same ID.
  EXPECT_EQ(Calls("NWGetObjectName").size(), 70u);

  groups_.groups = Groups("STAFF", {std::vector<GroupDirectory::Id>(40, kBob)});
  // Both halves of the test share faults_, so the calls of the first must go before those of the
  // second are counted.
  faults_.log.clear();
  EXPECT_FALSE(IsMember(LogAt(0), "staff"));
  EXPECT_EQ(Calls("ReadPropertyValue").size(), 2u);
  EXPECT_EQ(Calls("NWGetObjectName").size(), 40u);
  EXPECT_EQ(Calls("ScanProperty").size(), 2u);  // the second finds no more
}

TEST_F(MemberTest, PassesSearchNameSwappedTypeAndScanState) {
  // The three groups cover a plain member, an empty entry before a member, and a property without
  // a value. FRED is in none of them, so the scan runs to its end.
  groups_.groups = Groups("STAFF", {{kAlice}, {0, kBob}, {}});  // 0: an empty entry
  EXPECT_FALSE(IsMember(LogAt(0), "sTaFf"));
  // The library is initialised twice per test, once while the login name is fetched and once for
  // the scan itself, whereas connection number and information are asked for only once.
  EXPECT_EQ(Calls("NWCallsInit"), (std::vector<std::string>{"NWCallsInit null", "NWCallsInit null"}));
  EXPECT_EQ(Calls("NWGetConnectionNumber"), std::vector<std::string>{"NWGetConnectionNumber 1"});
  EXPECT_EQ(Calls("NWGetConnectionInformation"), std::vector<std::string>{"NWGetConnectionInformation 1 1"});
  // The scan starts at -1 and goes on from the ID the previous call left.
  EXPECT_EQ(Calls("ScanObject"),
            (std::vector<std::string>{"ScanObject 1 STAFF 200 ffffffff", "ScanObject 1 STAFF 200 1000",
                                      "ScanObject 1 STAFF 200 1001", "ScanObject 1 STAFF 200 1002"}));
  // The property scan of each object starts at -1 and goes on from the
  // iterator the previous call left; a property without a value is not read.
  ASSERT_EQ(faults_.log.size(), 20u);
  // The seven calls skipped are the four that fetch the login name, the second NWCallsInit and
  // NWGetDefaultConnectionID, and the first ScanObject. The other 13 belong to the three objects.
  // The empty entry leaves no NWGetObjectName call, so the second object shows only ID 503.
  EXPECT_EQ(std::vector<std::string>(faults_.log.begin() + 7, faults_.log.end()),
            (std::vector<std::string>{
                "ScanProperty 1 STAFF 200 GROUP_MEMBERS ffffffff",
                "ReadPropertyValue 1 STAFF 200 GROUP_MEMBERS 1",
                "NWGetObjectName 1 502",
                "ScanProperty 1 STAFF 200 GROUP_MEMBERS 1",
                "ScanObject 1 STAFF 200 1000",
                "ScanProperty 1 STAFF 200 GROUP_MEMBERS ffffffff",
                "ReadPropertyValue 1 STAFF 200 GROUP_MEMBERS 1",
                "NWGetObjectName 1 503",
                "ScanProperty 1 STAFF 200 GROUP_MEMBERS 1",
                "ScanObject 1 STAFF 200 1001",
                "ScanProperty 1 STAFF 200 GROUP_MEMBERS ffffffff",
                "ScanProperty 1 STAFF 200 GROUP_MEMBERS 1",
                "ScanObject 1 STAFF 200 1002",
            }));
  // The directory is searched once for the whole scan, although ScanObject is called four times.
  EXPECT_EQ(groups_.searched, std::vector<std::string>{"STAFF"});
}

TEST_F(MemberTest, EveryTestStartsAfresh) {
  groups_.groups = Groups("STAFF", {{kFred}});
  EXPECT_TRUE(IsMember(LogAt(0), "staff"));
  EXPECT_TRUE(IsGroupMember(LogAt(0), "staff"));
  EXPECT_TRUE(IsMember(LogAt(0), "staff"));
  // Only the two IsMember calls go through faults_, with two initialisations each. The plain
  // IsGroupMember between them is not logged here, but the directory still sees its search, which
  // makes three.
  EXPECT_EQ(Calls("NWCallsInit").size(), 4u);
  EXPECT_EQ(Calls("NWGetConnectionInformation").size(), 2u);
  EXPECT_EQ(Calls("ScanObject 1 STAFF 200 ffffffff").size(), 2u);
  EXPECT_EQ(groups_.searched, (std::vector<std::string>{"STAFF", "STAFF", "STAFF"}));
}

TEST_F(MemberTest, QuietBelowVerbosityNine) {
  // The three questions below cover a group without the user, a name that is not there and a group
  // with the user.
  groups_.groups = {Group{"STAFF", 0x1000, {kAlice}}, Group{"OTHER", 0x1001, {kFred}}};
  EXPECT_FALSE(IsMember(LogAt(8), "staff"));
  EXPECT_FALSE(IsMember(LogAt(8), "nosuch"));
  EXPECT_TRUE(IsMember(LogAt(8), "other"));
  EXPECT_EQ(platform_.console.err, "");
}

TEST_F(MemberTest, FailedCallsLaterInTheScan) {
  // ALICE's group comes first; FRED is in a second group of the name.
  const std::vector<Group> two_groups = Groups("STAFF", {{kAlice}, {kFred}});
  struct Row {
    std::string name;
    std::vector<Group> groups;
    BinderyCall call;
    int nth;
    bool member;
    std::string messages;  // at verbosity 1
    std::string after;     // the call made after the failed one; none when empty
  };
  // With two groups, the third ScanProperty is the first one for FRED's group: the first finds the
  // property of ALICE's group and the second finds no more there. Its failure hides FRED, so the
  // answer is false. When the first ScanProperty fails instead, only ALICE's group is lost and
  // FRED is still found.
  const std::vector<Row> rows = {
      {"object scan: no group, no message", two_groups, BinderyCall::kScanObject, 1, false, "", ""},
      {"second object scan ends the test", two_groups, BinderyCall::kScanObject, 2, false, "", ""},
      {"property scan: the next object is scanned", two_groups, BinderyCall::kScanProperty, 1, true, "",
       "ScanObject 1 STAFF 200 1000"},
      {"property scan of the last object: the object scan finds no more", two_groups, BinderyCall::kScanProperty, 3,
       false, "", "ScanObject 1 STAFF 200 1001"},
      {"value read: the next property is scanned", two_groups, BinderyCall::kReadPropertyValue, 1, true, "",
       "ScanProperty 1 STAFF 200 GROUP_MEMBERS 1"},
      {"object name: reported, the next ID is examined", Groups("STAFF", {{kFred, kFred}}), BinderyCall::kGetObjectName,
       1, true, "NWGetObjectName:failed 8901\n", "NWGetObjectName 1 501"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    groups_.groups = row.groups;
    ScriptedFaults faults;
    faults.Fail(row.call, row.nth, 0x8901);
    Bindery bindery(groups_, &faults);
    platform_.console.err.clear();
    EXPECT_EQ(IsGroupMember(LogAt(1), "staff", bindery), row.member);
    EXPECT_EQ(platform_.console.err, row.messages);
    // The failed call, found by its count.
    size_t failed = 0;
    // Since && stops early, seen rises only for calls of the wanted kind, and the loop breaks at
    // the nth of them. If that call was never made, failed ends at the size of the log and the
    // assertion below reports it.
    for (int seen = 0; failed < faults.log.size(); ++failed) {
      if (faults.log[failed].rfind(BinderyCallName(row.call), 0) == 0 && ++seen == row.nth) break;
    }
    ASSERT_LT(failed, faults.log.size());
    if (row.after.empty()) {
      EXPECT_EQ(failed + 1, faults.log.size()) << "the failed call was the last one";
    } else {
      ASSERT_LT(failed + 1, faults.log.size());
      EXPECT_EQ(faults.log[failed + 1], row.after);
    }
  }
}

TEST_F(MemberTest, UnreachableServiceEndsTheProgram) {
  struct Row {
    BinderyCall call;
    int nth;  // 1: in GetLoginName; 2: again in IsGroupMember
    NwCode code;
    // The lowest verbosity at which the message appears; the loop also runs one level lower, where
    // it must be missing.
    int level;
    std::string message;
  };
  // Codes are printed as at least four lower-case hex digits, so 0xab becomes 00ab. The spacing of
  // the texts counts: the first ends in a blank, and the last has two blanks before its code.
  const std::vector<Row> rows = {
      {BinderyCall::kCallsInit, 1, 0x8800, 1, "NWCallsInit: failed "},
      {BinderyCall::kGetDefaultConnectionId, 1, 0x8801, 9, "NWGetDefaultConnectionID: failed 8801"},
      {BinderyCall::kGetConnectionNumber, 1, 0x880f, 1, "NWGetConnectionNumber: failed 880f"},
      {BinderyCall::kGetConnectionInformation, 1, 0xab, 1, "NWGetConnectionInformation: failed 00ab"},
      {BinderyCall::kCallsInit, 2, 0x1, 9, "NWCallsInit: failed 0001"},
      {BinderyCall::kGetDefaultConnectionId, 2, 0xBEEF, 9, "NWGetDefaultConnectionID: failed  beef"},
  };
  groups_.groups = Groups("STAFF", {{kFred}});
  for (const Row& row : rows) {
    for (int verbosity : {row.level, row.level - 1}) {
      SCOPED_TRACE(std::string(BinderyCallName(row.call)) + " #" + std::to_string(row.nth) + " at " +
                   std::to_string(verbosity));
      ScriptedFaults faults;
      faults.Fail(row.call, row.nth, row.code);
      Bindery bindery(groups_, &faults);
      platform_.console.err.clear();
      // No ProgramEnd leaves this at -1, so a normal return fails the check for status 1.
      int status = -1;
      try {
        IsGroupMember(LogAt(verbosity), "staff", bindery);
      } catch (const ProgramEnd& end) {
        status = end.status;
      }
      EXPECT_EQ(status, 1);
      std::string err = platform_.console.err;
      if (verbosity == row.level) {
        ASSERT_FALSE(err.empty());
        // Without its final newline the text's last line starts after the last newline left. If
        // there is none, rfind gives npos, and npos + 1 wraps to 0, which takes the whole text.
        err.pop_back();
        EXPECT_EQ(err.substr(err.rfind('\n') + 1), row.message);
      } else {
        EXPECT_EQ(err.find(row.message), std::string::npos) << err;
      }
      ASSERT_FALSE(faults.log.empty());
      EXPECT_EQ(faults.log.back().rfind(BinderyCallName(row.call), 0), 0u) << "the failed call was the last one";
      // The program must end before the scan of groups begins.
      for (const std::string& call : faults.log) EXPECT_NE(call.rfind("ScanObject", 0), 0u) << call;
    }
  }
}

TEST_F(MemberTest, GetLoginNameAsksTheConnection) {
  groups_.login = "ADMIN";
  Bindery bindery(groups_, &faults_);
  EXPECT_EQ(GetLoginName(LogAt(9), bindery), "ADMIN");
  EXPECT_EQ(platform_.console.err, "Login name: ADMIN\n");
  EXPECT_EQ(faults_.log, (std::vector<std::string>{"NWCallsInit null", "NWGetDefaultConnectionID",
                                                   "NWGetConnectionNumber 1", "NWGetConnectionInformation 1 1"}));
  // The call above was the first of its kind and has been counted, so the next one is number 2.
  faults_.Fail(BinderyCall::kGetConnectionInformation, 2, 0x8802);
  platform_.console.err.clear();
  EXPECT_THROW(GetLoginName(LogAt(1), bindery), ProgramEnd);
  EXPECT_EQ(platform_.console.err, "NWGetConnectionInformation: failed 8802\n");
}

// What the directory says of the login user reaches the test as the
// connection's answer: no user, or a name that no name buffer holds, ends
// the program.
TEST_F(MemberTest, ALoginUserTheConnectionCannotNameEndsTheProgram) {
  struct Row {
    std::string login;
    std::string message;
  };
  // A login name of 47 characters is the longest accepted; one more gives 89ef, and no login user
  // at all gives 89fc.
  const std::vector<Row> rows = {
      {"", "NWGetConnectionInformation: failed 89fc\n"},
      {std::string(47, 'u'), ""},
      {std::string(48, 'u'), "NWGetConnectionInformation: failed 89ef\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.login.size());
    groups_.login = row.login;
    platform_.console.err.clear();
    // An empty message marks the row in which the name must come through unchanged.
    if (row.message.empty()) {
      EXPECT_EQ(GetLoginName(LogAt(1)), row.login);
    } else {
      int status = -1;
      try {
        IsGroupMember(LogAt(1), "staff");
      } catch (const ProgramEnd& end) {
        status = end.status;
      }
      EXPECT_EQ(status, 1);
      // Only the failing rows call IsGroupMember, so one search in any of them would show up here.
      EXPECT_TRUE(groups_.searched.empty());
    }
    EXPECT_EQ(platform_.console.err, row.message);
  }
}

TEST_F(MemberTest, OverlongGroupNameIsRefused) {
  std::string name47(47, 'g');
  std::string name48(48, 'g');
  // The directory holds the name in upper case and the test asks in lower case, so the longest
  // accepted name must also pass through the change of case.
  groups_.groups = Groups(std::string(47, 'G'), {{kFred}});
  EXPECT_TRUE(IsMember(LogAt(3), name47));
  EXPECT_EQ(platform_.console.err, "");
  // Emptied so that the check below proves that the long name is refused before any client call,
  // even those for the login name.
  faults_.log.clear();
  EXPECT_FALSE(IsMember(LogAt(9), name48));
  EXPECT_EQ(platform_.console.err, "Ismemeber of : " + name48 + "\nGroup name too long : " + name48 + "\n");
  EXPECT_TRUE(faults_.log.empty());
  platform_.console.err.clear();
  EXPECT_FALSE(IsMember(LogAt(2), name48));
  EXPECT_EQ(platform_.console.err, "");
}

TEST_F(MemberTest, SegmentOfAnotherKindIsPrintedAsHex) {
  // The bytes of an ID lie lowest first, so 0x04030201 is dumped as 01 02 03 04 and 0xFFEEDDCC as
  // cc dd ee ff. The second group is read normally and supplies the match.
  groups_.groups = Groups("STAFF", {{0x04030201, 0xFFEEDDCC}, {kFred}});
  faults_.raw_segments = {1};
  EXPECT_TRUE(IsMember(LogAt(0), "staff"));
  std::string zeros_line;
  for (int i = 0; i < 16; ++i) zeros_line += "00 ";
  zeros_line += "\n\t\t";
  std::string expected = "01 02 03 04 cc dd ee ff 00 00 00 00 00 00 00 00 \n\t\t";
  // The 32 IDs of 4 bytes make 128 bytes, or eight lines of 16. The first is spelled out above,
  // and seven lines of zeros follow.
  for (int i = 1; i < 8; ++i) expected += zeros_line;
  EXPECT_EQ(platform_.console.out, expected);
  EXPECT_EQ(platform_.console.err, "");
  // Bytes of a segment that is no set must not be taken for IDs and looked up.
  EXPECT_TRUE(Calls("NWGetObjectName 1 4030201").empty());
}

}  // namespace
}  // namespace prask
