/*
 * Drives a Bindery over an in-memory FakeGroupDirectory and checks return codes, buffers and
 * search counts. The fixture's Scan and Read wrap the calls with their many out-parameters, so
 * that a test compares a name, an ID or a list of members. A scan passes its state through the
 * object ID: the ID one call returns is the start of the next. Reading members then goes by group
 * name, with segment numbers from 1. The last two tests build their own directory and Bindery.
 */
#include "src/conditions/bindery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/testing/fake_groups.h"

namespace prask {
namespace {

using Group = GroupDirectory::Group;

// Object types cross the interface with their two bytes swapped. With the plain kNwGroupType a
// scan finds nothing and ends with 0x89FC.
constexpr uint16_t kGroup = Bindery::SwapBytes(kNwGroupType);

// The object that one ScanObject call answers with.
struct Found {
  // Zero is success; the other fields are worth reading only then.
  NwCode code = 0;
  NwObjectId id = 0;
  std::string name;
};

class BinderyTest : public ::testing::Test {
 protected:
  BinderyTest() {
    // The second name has 48 characters, one more than the 47 that fit a name buffer with its
    // terminator.
    groups_.names = {{0x501, "FRED"}, {0x502, std::string(48, 'L')}};
    // Three names that differ in case alone, so one search for STAFF matches them all, in this
    // order.
    groups_.groups = {Group{"Staff", 0x10, {0x501}}, Group{"STAFF", 0x11, {}}, Group{"staff", 0x12, {0x502}}};
  }

  // Pass kNwScanStart as `from` to begin a scan, or the ID of an earlier result to get the object
  // after it.
  Found Scan(const char* search_name, NwObjectId from, uint16_t type = kGroup, NwConnHandle conn = 1) {
    Found found;
    found.id = from;
    char name[kNwNameSize] = {};
    uint16_t object_type = 0;
    uint8_t has_properties = 0, flags = 0, security = 0;
    found.code =
        bindery_.ScanObject(conn, search_name, type, &found.id, name, &object_type, &has_properties, &flags, &security);
    // A failed scan leaves the name empty, so comparing names alone also shows that nothing was
    // found.
    if (found.code == 0) {
      found.name = name;
      EXPECT_EQ(object_type, kGroup);
      EXPECT_EQ(has_properties, 1);
    }
    return found;
  }

  // The nonzero IDs of one segment of `group`'s members and the
  // more-segments flag, or the code of a failed read.
  struct Segment {
    NwCode code = 0;
    std::vector<NwObjectId> ids;
    // Stays -1 when the read fails, which keeps a failure apart from a real flag of 0 or 1.
    int more = -1;
  };
  Segment Read(const char* group, uint32_t segment, const char* property = "GROUP_MEMBERS") {
    Segment read;
    uint8_t value[kNwSegmentSize];
    uint8_t more = 0, flags = 0;
    read.code = bindery_.ReadPropertyValue(1, group, kGroup, property, segment, value, &more, &flags);
    // `value` is not initialised, so it must not be decoded unless the read succeeded.
    if (read.code != 0) return read;
    EXPECT_EQ(flags, kNwPropertySet);
    // Slot i starts at byte i * sizeof id. The bytes are copied out because a byte array need not
    // be aligned for an ID.
    for (size_t i = 0; i < kNwIdsPerSegment; ++i) {
      NwObjectId id;
      std::memcpy(&id, value + i * sizeof id, sizeof id);
      // Zero marks an unused slot. With 70 members the third segment yields 6 IDs, and the
      // remaining 26 slots are dropped here.
      if (id != 0) read.ids.push_back(id);
    }
    read.more = more;
    return read;
  }

  // Must stay above bindery_, which is built from it: members are constructed in the order of
  // their declaration.
  FakeGroupDirectory groups_;
  Bindery bindery_{groups_};
};

TEST_F(BinderyTest, TheScanGoesOnFromTheIdItIsGiven) {
  EXPECT_EQ(Scan("STAFF", kNwScanStart).name, "Staff");
  Found second = Scan("STAFF", 0x10);
  EXPECT_EQ(second.name, "STAFF");
  EXPECT_EQ(second.id, 0x11u);
  // 0x12 belongs to "staff", the third and last match, so nothing follows it.
  EXPECT_EQ(Scan("STAFF", 0x12).code, 0x89FC);  // the last one
  // Back to an earlier object, and from one the scan never found.
  EXPECT_EQ(Scan("STAFF", 0x10).name, "STAFF");
  // An ID outside the results ends the scan with the same code as the last object does.
  EXPECT_EQ(Scan("STAFF", 0x99).code, 0x89FC);
  // A new scan asks the directory again.
  groups_.groups.erase(groups_.groups.begin());
  EXPECT_EQ(Scan("STAFF", kNwScanStart).name, "STAFF");
  // Six scans have run so far, but just the two from kNwScanStart searched the directory. The
  // others went on within the results already held.
  EXPECT_EQ(groups_.searched, (std::vector<std::string>{"STAFF", "STAFF"}));
  // Only groups are objects; the type travels swapped.
  EXPECT_EQ(Scan("STAFF", kNwScanStart, kNwGroupType).code, 0x89FC);
  // Correctly swapped, yet still refused, because a user is not a group.
  EXPECT_EQ(Scan("STAFF", kNwScanStart, Bindery::SwapBytes(kNwUserType)).code, 0x89FC);
}

TEST_F(BinderyTest, MembersComeInSegmentsOfThirtyTwo) {
  std::vector<NwObjectId> seventy;
  for (NwObjectId id = 1; id <= 70; ++id) seventy.push_back(id);
  groups_.groups = {Group{"BIG", 0x10, seventy}, Group{"EMPTY", 0x11, {}}};
  ASSERT_EQ(Scan("BIG", kNwScanStart).code, 0);
  // Segment n covers the members from offset (n - 1) * 32, so segment 2 holds the IDs 33 to 64 and
  // segment 3 the IDs 65 to 70.
  const std::vector<NwObjectId> first(seventy.begin(), seventy.begin() + 32);
  const std::vector<NwObjectId> second(seventy.begin() + 32, seventy.begin() + 64);
  const std::vector<NwObjectId> third(seventy.begin() + 64, seventy.end());
  Segment one = Read("BIG", 1), two = Read("BIG", 2), three = Read("BIG", 3);
  EXPECT_EQ(one.ids, first);
  EXPECT_EQ(one.more, 1);
  EXPECT_EQ(two.ids, second);
  EXPECT_EQ(two.more, 1);
  EXPECT_EQ(three.ids, third);
  EXPECT_EQ(three.more, 0);
  // Three segments exist, so 4 is past the end and 0 is before the first. Both give 0x89EC.
  EXPECT_EQ(Read("BIG", 4).code, 0x89EC);
  EXPECT_EQ(Read("BIG", 0).code, 0x89EC);
  // The case of the property name does not matter, but a different name gives 0x89FB.
  EXPECT_EQ(Read("BIG", 1, "group_members").ids, first);
  EXPECT_EQ(Read("BIG", 1, "MEMBERS").code, 0x89FB);

  // A group without members has a property without a value, whose one
  // segment is empty.
  char property[kNwPropertyNameSize];
  uint32_t iterator = kNwScanStart;
  // The last two start at 1 so that the zeros expected below prove that the call wrote them.
  uint8_t flags = 0, security = 0, value_available = 1, more_properties = 1;
  ASSERT_EQ(bindery_.ScanProperty(1, "EMPTY", kGroup, "GROUP_MEMBERS", &iterator, property, &flags, &security,
                                  &value_available, &more_properties),
            0);
  EXPECT_STREQ(property, "GROUP_MEMBERS");
  EXPECT_EQ(value_available, 0);
  EXPECT_EQ(more_properties, 0);
  // Segment 1 can be read even though no value was announced: the result is success with no IDs,
  // not 0x89EC.
  Segment empty = Read("EMPTY", 1);
  EXPECT_EQ(empty.code, 0);
  EXPECT_TRUE(empty.ids.empty());
  EXPECT_EQ(empty.more, 0);
  // It is the one property.
  EXPECT_EQ(bindery_.ScanProperty(1, "EMPTY", kGroup, "GROUP_MEMBERS", &iterator, property, &flags, &security,
                                  &value_available, &more_properties),
            0x89FB);
}

TEST_F(BinderyTest, AGroupIsReadByTheNameTheScanGaveOrByItsExactSpelling) {
  ASSERT_EQ(Scan("STAFF", kNwScanStart).name, "Staff");
  // The scan stops at the second match. "staff" is read below although no scan has returned it
  // yet.
  ASSERT_EQ(Scan("STAFF", 0x10).name, "STAFF");
  // Every group of the scan by its own spelling; the others through the
  // directory, spelled exactly.
  EXPECT_EQ(Read("Staff", 1).ids, std::vector<NwObjectId>{0x501});
  EXPECT_EQ(Read("staff", 1).ids, std::vector<NwObjectId>{0x502});
  // Added after the search, so this group is not among the scan's results.
  groups_.groups.push_back(Group{"DEVS", 0x20, {0x501, 0x502}});
  EXPECT_EQ(Read("DEVS", 1).ids, (std::vector<NwObjectId>{0x501, 0x502}));
  EXPECT_EQ(Read("devs", 1).code, 0x89FC);
  uint8_t value[kNwSegmentSize];
  uint8_t more = 0, flags = 0;
  // The name is right but the type is that of a user, so the group is not found.
  EXPECT_EQ(
      bindery_.ReadPropertyValue(1, "DEVS", Bindery::SwapBytes(kNwUserType), "GROUP_MEMBERS", 1, value, &more, &flags),
      0x89FC);
}

// A directory whose rule finds every group, whatever the name.
class EveryGroupDirectory : public FakeGroupDirectory {
 public:
  // Ignores the name, so the short search for "G" below brings up names at the limit of the
  // buffer.
  std::vector<Group> GroupsNamed(const std::string&) override { return groups; }
};

TEST(BinderyNames, ANameThatNoNameBufferHoldsIsNeverCut) {
  EveryGroupDirectory directory;
  directory.groups = {Group{std::string(48, 'G'), 0x10, {0x501}}, Group{std::string(47, 'G'), 0x11, {0x501}}};
  directory.names = {{0x501, std::string(47, 'u')}, {0x502, std::string(48, 'u')}};
  Bindery bindery(directory);

  NwObjectId id = kNwScanStart;
  char name[kNwNameSize];
  uint16_t type = 0;
  uint8_t has_properties = 0, flags = 0, security = 0;
  // The 48-letter group comes first but is passed over, and the scan answers with the 47-letter
  // one.
  ASSERT_EQ(bindery.ScanObject(1, "G", kGroup, &id, name, &type, &has_properties, &flags, &security), 0);
  EXPECT_EQ(std::string(name), std::string(47, 'G'));
  EXPECT_EQ(bindery.ScanObject(1, "G", kGroup, &id, name, &type, &has_properties, &flags, &security), 0x89FC);

  EXPECT_EQ(bindery.NWGetObjectName(1, 0x501, name, &type), 0);
  EXPECT_EQ(std::string(name), std::string(47, 'u'));
  EXPECT_EQ(type, Bindery::SwapBytes(kNwUserType));
  // A name that is too long has its own code, 0x89EF, while an ID without a name gives 0x89FC.
  EXPECT_EQ(bindery.NWGetObjectName(1, 0x502, name, &type), 0x89EF);
  EXPECT_EQ(bindery.NWGetObjectName(1, 0x503, name, &type), 0x89FC);
}

TEST(BinderyConnection, OnlyTheOneConnectionAnswers) {
  FakeGroupDirectory directory;
  Bindery bindery(directory);
  NwConnHandle conn = 0;
  ASSERT_EQ(bindery.NWGetDefaultConnectionID(&conn), 0);
  uint16_t number = 0;
  ASSERT_EQ(bindery.NWGetConnectionNumber(conn, &number), 0);
  char name[kNwNameSize];
  uint16_t type = 0;
  NwObjectId id = 0;
  uint8_t login_time[7];
  ASSERT_EQ(bindery.NWGetConnectionInformation(conn, number, name, &type, &id, login_time), 0);
  EXPECT_STREQ(name, "FRED");
  EXPECT_EQ(id, directory.login_id);
  EXPECT_EQ(type, Bindery::SwapBytes(kNwUserType));

  const NwConnHandle other = conn + 1;
  EXPECT_EQ(bindery.NWGetConnectionNumber(other, &number), 0x8801);
  EXPECT_EQ(bindery.NWGetConnectionInformation(other, number, name, &type, &id, login_time), 0x8801);
  // The right handle with a wrong connection number is refused as well.
  EXPECT_EQ(bindery.NWGetConnectionInformation(conn, static_cast<uint16_t>(number + 1), name, &type, &id, login_time),
            0x8801);
  uint8_t has_properties = 0, flags = 0, security = 0;
  id = kNwScanStart;
  // A matching group exists, so the 0x8801 below comes from the connection and not from an empty
  // search.
  directory.groups = {Group{"STAFF", 0x10, {0x501}}};
  EXPECT_EQ(bindery.ScanObject(other, "STAFF", kGroup, &id, name, &type, &has_properties, &flags, &security), 0x8801);
  EXPECT_EQ(bindery.NWGetObjectName(other, directory.login_id, name, &type), 0x8801);
}

}  // namespace
}  // namespace prask
