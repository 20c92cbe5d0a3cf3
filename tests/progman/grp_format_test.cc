/*
 * Checks the byte layer for group files: little-endian words, zero-terminated strings, the
 * fixed-size records and the checksum. Most tests build a small image in memory, call a writer or
 * reader, and compare raw bytes first, so that a writer and a reader sharing the same wrong offset
 * can't pass by agreeing with each other. Bounds are the recurring rule: an access that doesn't
 * fit wholly inside the image must return false and change neither the image nor the output
 * record. The checksum tests go on to whole files, both built and from the corpus.
 */
#include "src/progman/grp_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/testing/fakes.h"
#include "tests/testing/grp_builder.h"

namespace prask {
namespace {

using namespace std::string_literals;

// The largest offset catches bounds checks that add before comparing: kHuge + 2 wraps to 1, which
// would look as if it fitted in a 3-byte image.
constexpr size_t kHuge = std::numeric_limits<size_t>::max();

TEST(GrpWordTest, GetWordReadsOnlyWordsWhollyInside) {
  const std::string data = "\x34\x12\xff"s;
  // With three bytes the last whole word starts at 1, giving 0xFF12; offset 2 has only one byte
  // left and must fail.
  struct Row {
    size_t offset;
    bool ok;
    uint16_t value;
  } rows[] = {
      {0, true, 0x1234}, {1, true, 0xFF12}, {2, false, 0}, {3, false, 0}, {kHuge, false, 0}, {kHuge - 1, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.offset);
    // A marker that no row expects, so a failed read that still stores something shows up.
    uint16_t value = 0xBEEF;
    EXPECT_EQ(GetWord(data, row.offset, &value), row.ok);
    EXPECT_EQ(value, row.ok ? row.value : 0xBEEF);
  }
}

TEST(GrpWordTest, PutWordWritesOnlyWordsWhollyInside) {
  struct Row {
    size_t offset;
    std::string after;
  } rows[] = {
      {0, "\xcd\xab\x00"s},
      {1, "\x00\xcd\xab"s},
      {2, "\x00\x00\x00"s},
      {kHuge, "\x00\x00\x00"s},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.offset);
    // At offset 2 there is room for the low byte only; the expected all-zero image proves that
    // half a word is not written.
    std::string image(3, '\0');
    EXPECT_EQ(PutWord(&image, row.offset, 0xABCD), row.offset < 2);
    EXPECT_EQ(image, row.after);
  }
}

TEST(GrpWordTest, GetStringStopsAtZeroEndOfDataOrLimit) {
  // The s suffix keeps the embedded zero, so the data is 7 bytes long and "def" ends at the end of
  // the data without a terminator.
  const std::string data = "abc\0def"s;
  const std::string long_data = std::string(300, 'x');
  // The limit of 254 counts characters without the terminator, so a string of exactly that length
  // comes back whole.
  const std::string exact = std::string(254, 'y') + '\0';
  struct Row {
    const char* name;
    const std::string* data;
    size_t offset;
    std::string expected;
  } rows[] = {
      {"to zero byte", &data, 0, "abc"},
      {"on the zero byte", &data, 3, ""},
      {"to end of data", &data, 4, "def"},
      {"at end of data", &data, 7, ""},
      {"far outside", &data, 40000, ""},
      {"outside at the top", &data, kHuge, ""},
      {"limited", &long_data, 0, std::string(254, 'x')},
      {"limit near the end", &long_data, 100, std::string(200, 'x')},
      {"exactly the limit", &exact, 0, std::string(254, 'y')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GetString(*row.data, row.offset), row.expected);
  }
}

// The conversion is two's complement in both directions: 0xFFFB is 65531, and 65531 - 65536 = -5.
TEST(GrpWordTest, SignedWordsConvertBothWays) {
  struct Row {
    uint16_t word;
    int16_t number;
  } rows[] = {{0, 0}, {1, 1}, {0x7FFF, 32767}, {0x8000, -32768}, {0xFFFB, -5}, {0xFFFF, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(AsSigned(row.word), row.number);
    EXPECT_EQ(AsWord(row.number), row.word);
  }
}

TEST(GrpRecordTest, HeaderIsWrittenAndReadAtItsOffsets) {
  GrpHeader header;
  header.Checksum = 0x1122;
  header.GroupSize = 0x3344;
  header.ShowCommand = 3;
  header.WindowLeft = -1;
  header.WindowTop = 2;
  header.WindowRight = 300;
  header.WindowBottom = -32768;
  header.MinimizedX = 21;
  header.MinimizedY = 14;
  header.NameOffset = 36;
  header.ItemCount = 0x0102;
  // The filler shows which bytes the writer touches: the eight bytes before the item count must
  // turn to zero, while the two past the header must stay 0x5a.
  std::string image(kGrpHeaderSize + 2, '\x5a');
  ASSERT_TRUE(WriteGrpHeader(header, &image));
  const std::string expected = "PMCC\x22\x11\x44\x33\x03\x00\xff\xff\x02\x00\x2c\x01\x00\x80\x15\x00\x0e\x00\x24\x00"s +
                               std::string(8, '\0') + "\x02\x01\x5a\x5a"s;
  EXPECT_EQ(image, expected);

  GrpHeader read;
  ASSERT_TRUE(ReadGrpHeader(image, &read));
  EXPECT_EQ(read.Checksum, header.Checksum);
  EXPECT_EQ(read.GroupSize, header.GroupSize);
  EXPECT_EQ(read.ShowCommand, header.ShowCommand);
  EXPECT_EQ(read.WindowLeft, header.WindowLeft);
  EXPECT_EQ(read.WindowTop, header.WindowTop);
  EXPECT_EQ(read.WindowRight, header.WindowRight);
  EXPECT_EQ(read.WindowBottom, header.WindowBottom);
  EXPECT_EQ(read.MinimizedX, header.MinimizedX);
  EXPECT_EQ(read.MinimizedY, header.MinimizedY);
  EXPECT_EQ(read.NameOffset, header.NameOffset);
  EXPECT_EQ(read.ItemCount, header.ItemCount);
  EXPECT_TRUE(HasGrpIdentifier(image));
}

TEST(GrpRecordTest, RecordsThatDoNotFitAreNeitherReadNorWritten) {
  // One byte too few must refuse the whole header, not write or read the fields that would still
  // fit; the filler and the preset ItemCount of 7 reveal a partial copy.
  std::string short_image(kGrpHeaderSize - 1, '\x5a');
  GrpHeader header;
  header.ItemCount = 7;
  EXPECT_FALSE(WriteGrpHeader(GrpHeader(), &short_image));
  EXPECT_EQ(short_image, std::string(kGrpHeaderSize - 1, '\x5a'));
  EXPECT_FALSE(ReadGrpHeader(short_image, &header));
  EXPECT_EQ(header.ItemCount, 7);

  // An item takes 24 bytes and a tag head 6, so in 40 bytes the last offsets that fit are 16 and
  // 34. Each is tested together with the offset one past it.
  std::string image(40, '\0');
  GrpItem item;
  item.IconX = 9;
  EXPECT_FALSE(WriteGrpItem(GrpItem(), 17, &image));
  EXPECT_EQ(image, std::string(40, '\0'));
  EXPECT_FALSE(ReadGrpItem(image, 17, &item));
  // kHuge - 3 plus the item size of 24 wraps to 20, which a check on the sum would accept.
  EXPECT_FALSE(ReadGrpItem(image, kHuge - 3, &item));
  EXPECT_EQ(item.IconX, 9);
  EXPECT_TRUE(ReadGrpItem(image, 16, &item));

  GrpTag tag;
  EXPECT_FALSE(ReadGrpTag(image, 35, &tag));
  EXPECT_FALSE(WriteGrpTag(tag, 35, &image));
  EXPECT_FALSE(ReadGrpTag(image, kHuge, &tag));
  EXPECT_TRUE(ReadGrpTag(image, 34, &tag));
}

TEST(GrpRecordTest, ItemAndTagAreWrittenAndReadAtTheirOffsets) {
  GrpItem item;
  item.IconX = -19;
  item.IconY = 400;
  item.IconIndex = 2;
  item.TitleOffset = 0x0102;
  item.CommandOffset = 0x0304;
  item.IconPathOffset = 0;
  // The record starts at the odd offset 3, so it needs no alignment, and filler on both sides
  // shows that exactly kGrpItemSize bytes change.
  std::string image(3 + kGrpItemSize + 1, '\x5a');
  ASSERT_TRUE(WriteGrpItem(item, 3, &image));
  EXPECT_EQ(image, "\x5a\x5a\x5a\xed\xff\x90\x01\x02\x00"s + std::string(12, '\0') + "\x02\x01\x04\x03\x00\x00\x5a"s);
  GrpItem read;
  ASSERT_TRUE(ReadGrpItem(image, 3, &read));
  EXPECT_EQ(read.IconX, item.IconX);
  EXPECT_EQ(read.IconY, item.IconY);
  EXPECT_EQ(read.IconIndex, item.IconIndex);
  EXPECT_EQ(read.TitleOffset, item.TitleOffset);
  EXPECT_EQ(read.CommandOffset, item.CommandOffset);
  EXPECT_EQ(read.IconPathOffset, item.IconPathOffset);

  // The size of 12 is more than the bytes left in the 8-byte buffer, yet both calls succeed: they
  // handle only the 6-byte head, so whoever walks the tags has to check that the data fits.
  GrpTag tag{kGrpTagPath, 5, 12};
  std::string tags(8, '\0');
  ASSERT_TRUE(WriteGrpTag(tag, 1, &tags));
  EXPECT_EQ(tags, "\x00\x01\x81\x05\x00\x0c\x00\x00"s);
  GrpTag read_tag;
  ASSERT_TRUE(ReadGrpTag(tags, 1, &read_tag));
  EXPECT_EQ(read_tag.Kind, kGrpTagPath);
  EXPECT_EQ(read_tag.Item, 5);
  EXPECT_EQ(read_tag.Size, 12);
}

// The match is case-sensitive and looks at the first four bytes only, so "PMCC" alone passes
// without a full header behind it.
TEST(GrpIdentifierTest, OnlyTheFourLettersMakeAGroupFile) {
  EXPECT_TRUE(HasGrpIdentifier("PMCC"));
  EXPECT_TRUE(HasGrpIdentifier("PMCCxyz"));
  EXPECT_FALSE(HasGrpIdentifier("PMC"));
  EXPECT_FALSE(HasGrpIdentifier("pmcc"));
  EXPECT_FALSE(HasGrpIdentifier("PMCD"));
  EXPECT_FALSE(HasGrpIdentifier(""));
}

// The result is the 16-bit negative of the sum of the other words: 0x10000 - 0x9094 = 0x6F6C.
// Storing it in the checksum field brings the total to zero modulo 0x10000.
TEST(GrpChecksumTest, MakesTheWordSumZero) {
  // PMCC, a zero checksum field and the word 1: 0x4D50 + 0x4343 + 1 = 0x9094.
  EXPECT_EQ(GrpChecksum("PMCC\0\0\x01\0"s), 0x6F6C);
  // The checksum field itself does not count, nor a last odd byte.
  EXPECT_EQ(GrpChecksum("PMCC\x12\x34\x01\0"s), 0x6F6C);
  EXPECT_EQ(GrpChecksum("PMCC\0\0\x01\0\xff"s), 0x6F6C);
  EXPECT_EQ(GrpChecksum(""), 0);

  GrpPlan plan;
  plan.Slots = {BuiltItem{1, 2, 3, "Title", "C:\\X.EXE", "C:\\X.ICO"}};
  plan.Tags = {PathTag(0, "C:\\")};
  // The extra byte changes the parity of the length, so one of the two images is sure to end in an
  // odd byte.
  for (const std::string& tail : {""s, "\x07"s}) {
    std::string image = BuildGrp(plan) + tail;
    FixChecksum(&image);
    SCOPED_TRACE(image.size());
    EXPECT_EQ(GrpChecksum(image), LeWordAt(image, kGrpChecksumOffset));
  }
}

TEST(GrpChecksumTest, HoldsForEveryRealGroupFile) {
  const std::string dir = PRASK_SOURCE_DIR "/../shared/corpus/grp";
  TestPlatform platform;
  std::vector<std::string> names;
  // Without this skip an empty list would run no checks and still count as a pass.
  if (!NativePlatform().fs->ListDirectory(dir, &names).ok || names.empty()) GTEST_SKIP() << "no corpus at " << dir;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string data = ReadFileBytes(dir + "/" + name);
    // Stops the test before the checksum word is read from a file too short to hold a header.
    ASSERT_GE(data.size(), kGrpHeaderSize);
    EXPECT_EQ(GrpChecksum(data), LeWordAt(data, kGrpChecksumOffset));
  }
}

}  // namespace
}  // namespace prask
