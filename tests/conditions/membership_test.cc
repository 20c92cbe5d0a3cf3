#include "src/conditions/membership.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/base/exit.h"
#include "tests/testing/fake_nwclient.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

using Object = FakeNwClient::Object;
using Property = FakeNwClient::Property;

Object Group(const std::string& name, std::vector<Property> properties, uint16_t type = kNwGroupType) {
  Object object;
  object.name = name;
  object.type = type;
  object.properties = std::move(properties);
  return object;
}

Property Members(std::vector<NwObjectId> ids) {
  Property property;
  property.ids = std::move(ids);
  return property;
}

constexpr NwObjectId kFred = 0x501;
constexpr NwObjectId kAlice = 0x502;
constexpr NwObjectId kBob = 0x503;
constexpr NwObjectId kNameless = 0x999;

class MemberTest : public ::testing::Test {
 protected:
  MemberTest() { nw_.names = {{kFred, "FRED"}, {kAlice, "ALICE"}, {kBob, "BOB"}, {0x504, "fred"}}; }

  // The calls of one kind, in order.
  std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> calls;
    for (const std::string& call : nw_.log) {
      if (call.rfind(prefix, 0) == 0) calls.push_back(call);
    }
    return calls;
  }

  TestPlatform platform_;
  FakeNwClient nw_;
  ScopedPlatform nw_scope_{WithNw(&nw_)};
};

TEST_F(MemberTest, TraceShowsEveryStepInOrder) {
  nw_.objects = {Group("STAFF", {Members({kAlice, kFred, kBob})})};
  EXPECT_TRUE(IsGroupMember(LogAt(9), "staff"));
  EXPECT_EQ(platform_.console.err,
            "Ismemeber of : staff\n"
            "Login name: FRED\n"
            "Scanning for : STAFF\n"
            "Objectname :STAFF\n"
            "Buffer contains: ALICE\n"
            "Buffer contains: FRED\n");
  EXPECT_EQ(platform_.console.out, "");
}

// A bindery per row, the answer for the login FRED asking for "Staff", and
// the messages at verbosity 9 after "Scanning for : STAFF".
TEST_F(MemberTest, ScansGroupsPropertiesAndSegments) {
  std::vector<NwObjectId> seventy(69, kAlice);
  seventy.push_back(kFred);
  std::vector<NwObjectId> forty(40, kBob);
  struct Row {
    std::string name;
    std::vector<Object> objects;
    bool member;
    std::string trace;
  };
  const std::vector<Row> rows = {
      {"listed", {Group("STAFF", {Members({kFred})})}, true, "Objectname :STAFF\nBuffer contains: FRED\n"},
      {"not listed", {Group("STAFF", {Members({kAlice})})}, false, "Objectname :STAFF\nBuffer contains: ALICE\n"},
      {"no such group", {Group("OTHER", {Members({kFred})})}, false, ""},
      {"empty bindery", {}, false, ""},
      {"listed in lower case only",
       {Group("STAFF", {Members({0x504})})},
       false,
       "Objectname :STAFF\nBuffer contains: fred\n"},
      {"an object of another type is passed over",
       {Group("STAFF", {Members({kFred})}, kNwUserType), Group("STAFF", {Members({kAlice})})},
       false,
       "Objectname :STAFF\nBuffer contains: ALICE\n"},
      {"an object without properties is passed over",
       {[] {
         Object o = Group("STAFF", {Members({kFred})});
         o.has_properties = 0;
         return o;
       }()},
       false,
       "Objectname :STAFF\n"},
      {"several groups of the name are examined in turn",
       {Group("STAFF", {Members({kAlice})}), Group("Staff", {Members({kBob, kFred})})},
       true,
       "Objectname :STAFF\nBuffer contains: ALICE\nObjectname :Staff\nBuffer contains: BOB\n"
       "Buffer contains: FRED\n"},
      {"a property without a value is passed over",
       {Group("STAFF", {Property{0, kNwPropertySet, {kAlice}, 0}, Members({kFred})})},
       true,
       "Objectname :STAFF\nBuffer contains: FRED\n"},
      {"a failed value read goes on with the next property",
       {Group("STAFF", {Property{1, kNwPropertySet, {kFred}, 0x89EC}, Members({kBob, kFred})})},
       true,
       "Objectname :STAFF\nBuffer contains: BOB\nBuffer contains: FRED\n"},
      {"empty entries are skipped",
       {Group("STAFF", {Members({0, 0, kFred})})},
       true,
       "Objectname :STAFF\nBuffer contains: FRED\n"},
      {"an unreadable member is reported and the next one examined",
       {Group("STAFF", {Members({kNameless, kFred})})},
       true,
       "Objectname :STAFF\nNWGetObjectName:failed 89fc\nBuffer contains: FRED\n"},
      {"a set over three segments", {Group("STAFF", {Members(seventy)})}, true, ""},
      {"a set over two segments without the user", {Group("STAFF", {Members(forty)})}, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    nw_.objects = row.objects;
    nw_.log.clear();
    platform_.console.err.clear();
    EXPECT_EQ(IsGroupMember(LogAt(9), "Staff"), row.member);
    const std::string head = "Ismemeber of : Staff\nLogin name: FRED\nScanning for : STAFF\n";
    ASSERT_EQ(platform_.console.err.compare(0, head.size(), head), 0) << platform_.console.err;
    if (!row.trace.empty()) {
      EXPECT_EQ(platform_.console.err.substr(head.size()), row.trace);
    }
  }
}

TEST_F(MemberTest, SegmentsAreReadUntilTheMoreFlagIsClear) {
  std::vector<NwObjectId> seventy(69, kAlice);
  seventy.push_back(kFred);
  nw_.objects = {Group("STAFF", {Members(seventy)})};
  EXPECT_TRUE(IsGroupMember(LogAt(0), "staff"));
  EXPECT_EQ(Calls("ReadPropertyValue"), (std::vector<std::string>{"ReadPropertyValue 7 STAFF 200 GROUP_MEMBERS 1",
                                                                  "ReadPropertyValue 7 STAFF 200 GROUP_MEMBERS 2",
                                                                  "ReadPropertyValue 7 STAFF 200 GROUP_MEMBERS 3"}));
  EXPECT_EQ(Calls("NWGetObjectName").size(), 70u);

  nw_.objects = {Group("STAFF", {Members(std::vector<NwObjectId>(40, kBob))})};
  nw_.log.clear();
  EXPECT_FALSE(IsGroupMember(LogAt(0), "staff"));
  EXPECT_EQ(Calls("ReadPropertyValue").size(), 2u);
  EXPECT_EQ(Calls("NWGetObjectName").size(), 40u);
  EXPECT_EQ(Calls("ScanProperty").size(), 2u);  // the second finds no more
}

TEST_F(MemberTest, PassesSearchNameSwappedTypeAndScanState) {
  nw_.objects = {Group("STAFF", {Members({kAlice})}), Group("STAFF", {Members({0, kBob})})};
  EXPECT_FALSE(IsGroupMember(LogAt(0), "sTaFf"));
  EXPECT_EQ(Calls("NWCallsInit"), (std::vector<std::string>{"NWCallsInit null", "NWCallsInit null"}));
  EXPECT_EQ(Calls("NWGetConnectionNumber"), std::vector<std::string>{"NWGetConnectionNumber 7"});
  EXPECT_EQ(Calls("NWGetConnectionInformation"), std::vector<std::string>{"NWGetConnectionInformation 7 3"});
  // The scan starts at -1 and goes on from the ID the previous call left.
  EXPECT_EQ(Calls("ScanObject"),
            (std::vector<std::string>{"ScanObject 7 STAFF 200 ffffffff", "ScanObject 7 STAFF 200 1000",
                                      "ScanObject 7 STAFF 200 1001"}));
  EXPECT_EQ(Calls("ScanProperty"),
            (std::vector<std::string>{
                "ScanProperty 7 STAFF 200 GROUP_MEMBERS ffffffff", "ScanProperty 7 STAFF 200 GROUP_MEMBERS 0",
                "ScanProperty 7 STAFF 200 GROUP_MEMBERS ffffffff", "ScanProperty 7 STAFF 200 GROUP_MEMBERS 0"}));
  EXPECT_EQ(Calls("NWGetObjectName"), (std::vector<std::string>{"NWGetObjectName 7 502", "NWGetObjectName 7 503"}));
}

TEST_F(MemberTest, EveryTestStartsAfresh) {
  nw_.objects = {Group("STAFF", {Members({kFred})})};
  EXPECT_TRUE(IsGroupMember(LogAt(0), "staff"));
  EXPECT_TRUE(IsGroupMember(LogAt(0), "staff"));
  EXPECT_EQ(Calls("NWCallsInit").size(), 4u);
  EXPECT_EQ(Calls("NWGetConnectionInformation").size(), 2u);
  EXPECT_EQ(Calls("ScanObject 7 STAFF 200 ffffffff").size(), 2u);
}

TEST_F(MemberTest, QuietBelowVerbosityNine) {
  nw_.objects = {Group("STAFF", {Members({kAlice})}), Group("OTHER", {Members({kFred})})};
  EXPECT_FALSE(IsGroupMember(LogAt(8), "staff"));
  EXPECT_FALSE(IsGroupMember(LogAt(8), "nosuch"));
  EXPECT_TRUE(IsGroupMember(LogAt(8), "other"));
  EXPECT_EQ(platform_.console.err, "");
}

TEST_F(MemberTest, FailedCallsLaterInTheScan) {
  // ALICE's group comes first; FRED is in a second property of it and in a
  // second group of the name.
  const std::vector<Object> two_properties = {Group("STAFF", {Members({kAlice}), Members({kFred})})};
  const std::vector<Object> two_groups = {Group("STAFF", {Members({kAlice})}), Group("STAFF", {Members({kFred})})};
  struct Row {
    std::string name;
    std::vector<Object> objects;
    std::string call;
    int nth;
    bool member;
    std::string messages;  // at verbosity 1
  };
  const std::vector<Row> rows = {
      {"object scan: no group, no message", two_groups, "ScanObject", 1, false, ""},
      {"second object scan ends the test", two_groups, "ScanObject", 2, false, ""},
      {"property scan: the next object is scanned", two_groups, "ScanProperty", 1, true, ""},
      {"property scan ends the properties of an object", two_properties, "ScanProperty", 2, false, ""},
      {"value read: the next property is scanned", two_properties, "ReadPropertyValue", 1, true, ""},
      {"object name: reported, the next ID is examined",
       {Group("STAFF", {Members({kFred, kFred})})},
       "NWGetObjectName",
       1,
       true,
       "NWGetObjectName:failed 8901\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeNwClient nw;
    nw.names = nw_.names;
    nw.objects = row.objects;
    nw.Fail(row.call, row.nth, 0x8901);
    ScopedPlatform scope(WithNw(&nw));
    platform_.console.err.clear();
    EXPECT_EQ(IsGroupMember(LogAt(1), "staff"), row.member);
    EXPECT_EQ(platform_.console.err, row.messages);
  }
}

TEST_F(MemberTest, UnreachableServiceEndsTheProgram) {
  struct Row {
    std::string call;
    int nth;  // 1: in GetLoginName; 2: again in IsGroupMember
    NwCode code;
    int level;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"NWCallsInit", 1, 0x8800, 1, "NWCallsInit: failed "},
      {"NWGetDefaultConnectionID", 1, 0x8801, 9, "NWGetDefaultConnectionID: failed 8801"},
      {"NWGetConnectionNumber", 1, 0x880f, 1, "NWGetConnectionNumber: failed 880f"},
      {"NWGetConnectionInformation", 1, 0xab, 1, "NWGetConnectionInformation: failed 00ab"},
      {"NWCallsInit", 2, 0x1, 9, "NWCallsInit: failed 0001"},
      {"NWGetDefaultConnectionID", 2, 0xBEEF, 9, "NWGetDefaultConnectionID: failed  beef"},
  };
  for (const Row& row : rows) {
    for (int verbosity : {row.level, row.level - 1}) {
      SCOPED_TRACE(row.call + " #" + std::to_string(row.nth) + " at " + std::to_string(verbosity));
      FakeNwClient nw;
      nw.objects = {Group("STAFF", {Members({kFred})})};
      nw.names = nw_.names;
      nw.Fail(row.call, row.nth, row.code);
      ScopedPlatform scope(WithNw(&nw));
      platform_.console.err.clear();
      int status = -1;
      try {
        IsGroupMember(LogAt(verbosity), "staff");
      } catch (const ProgramEnd& end) {
        status = end.status;
      }
      EXPECT_EQ(status, 1);
      std::string err = platform_.console.err;
      if (verbosity == row.level) {
        ASSERT_FALSE(err.empty());
        err.pop_back();
        EXPECT_EQ(err.substr(err.rfind('\n') + 1), row.message);
      } else {
        EXPECT_EQ(err.find(row.message), std::string::npos) << err;
      }
      EXPECT_TRUE(Calls("ScanObject").empty());
      EXPECT_EQ(nw.log.back().rfind(row.call, 0), 0u) << "the failed call was the last one";
    }
  }
}

TEST_F(MemberTest, GetLoginNameAsksTheConnection) {
  nw_.login = "ADMIN";
  EXPECT_EQ(GetLoginName(LogAt(9)), "ADMIN");
  EXPECT_EQ(platform_.console.err, "Login name: ADMIN\n");
  EXPECT_EQ(nw_.log, (std::vector<std::string>{"NWCallsInit null", "NWGetDefaultConnectionID",
                                               "NWGetConnectionNumber 7", "NWGetConnectionInformation 7 3"}));
  nw_.Fail("NWGetConnectionInformation", 2, 0x8802);
  platform_.console.err.clear();
  EXPECT_THROW(GetLoginName(LogAt(1)), ProgramEnd);
  EXPECT_EQ(platform_.console.err, "NWGetConnectionInformation: failed 8802\n");
}

TEST_F(MemberTest, OverlongGroupNameIsRefused) {
  std::string name47(47, 'g');
  std::string name48(48, 'g');
  nw_.objects = {Group(std::string(47, 'G'), {Members({kFred})})};
  EXPECT_TRUE(IsGroupMember(LogAt(3), name47));
  EXPECT_EQ(platform_.console.err, "");
  nw_.log.clear();
  EXPECT_FALSE(IsGroupMember(LogAt(9), name48));
  EXPECT_EQ(platform_.console.err, "Ismemeber of : " + name48 + "\nGroup name too long : " + name48 + "\n");
  EXPECT_TRUE(nw_.log.empty());
  platform_.console.err.clear();
  EXPECT_FALSE(IsGroupMember(LogAt(2), name48));
  EXPECT_EQ(platform_.console.err, "");
}

TEST_F(MemberTest, SegmentOfAnotherKindIsPrintedAsHex) {
  Property raw;
  raw.flags = 0;
  raw.ids = {0x04030201, 0xFFEEDDCC};
  nw_.objects = {Group("STAFF", {raw, Members({kFred})})};
  EXPECT_TRUE(IsGroupMember(LogAt(0), "staff"));
  std::string zeros_line;
  for (int i = 0; i < 16; ++i) zeros_line += "00 ";
  zeros_line += "\n\t\t";
  std::string expected = "01 02 03 04 cc dd ee ff 00 00 00 00 00 00 00 00 \n\t\t";
  for (int i = 1; i < 8; ++i) expected += zeros_line;
  EXPECT_EQ(platform_.console.out, expected);
  EXPECT_EQ(platform_.console.err, "");
  EXPECT_TRUE(Calls("NWGetObjectName 7 4030201").empty());
}

}  // namespace
}  // namespace prask
