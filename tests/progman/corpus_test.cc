// The real group files of the corpus through both converters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/text_lines.h"
#include "tests/testing/text_lines.h"
#include "src/progman/gri_to_grp.h"
#include "src/progman/grp_to_gri.h"
#include "src/progman/grp_format.h"
#include "tests/testing/corpus.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"
#include "tests/testing/grp_builder.h"
#include "tests/testing/grp_raw_reader.h"

namespace prask {
namespace {

const char kCorpusDir[] = PRASK_SOURCE_DIR "/../shared/corpus/grp";
constexpr size_t kDateLine = 3;

std::vector<std::string> CorpusFiles() { return CorpusNames(kCorpusDir); }

// The tags of an item by kind, so that files that store them in another
// order compare equal.
struct TagsByKind {
  std::vector<std::string> paths;
  std::vector<uint16_t> hot_keys;
  size_t minimized = 0;
};

// Splits the tags by kind but keeps the order within a kind: path, hot key, path gives two paths
// in their order and one hot key. Tags of other kinds are dropped and so not compared.
TagsByKind Sorted(const std::vector<GrpItemTag>& tags) {
  TagsByKind sorted;
  for (const GrpItemTag& tag : tags) {
    if (tag.Kind == kGrpTagPath) sorted.paths.push_back(tag.Path);
    if (tag.Kind == kGrpTagHotKey) sorted.hot_keys.push_back(tag.HotKey);
    if (tag.Kind == kGrpTagMinimized) ++sorted.minimized;
  }
  return sorted;
}

// The recompiled file carries every field the conversion keeps.
void ExpectSameGroup(const std::string& original, const std::string& recompiled) {
  GrpGroup before;
  GrpGroup after;
  // An ASSERT that fails here leaves only this helper; the test that called it goes on.
  ASSERT_EQ(ReadGrpGroup(original, &before), GrpReadResult::kOk);
  ASSERT_EQ(ReadGrpGroup(recompiled, &after), GrpReadResult::kOk);
  // Asked of the recompiled file only, since an original may have slots that cannot be read.
  EXPECT_TRUE(after.UnreadableSlots.empty());
  EXPECT_EQ(after.Name, before.Name);
  // Only the low byte survives the conversion: 0x0103 in the original would come back as 0x03.
  EXPECT_EQ(after.Header.ShowCommand, before.Header.ShowCommand & 0xFF);
  EXPECT_EQ(after.Header.WindowLeft, before.Header.WindowLeft);
  EXPECT_EQ(after.Header.WindowTop, before.Header.WindowTop);
  EXPECT_EQ(after.Header.WindowRight, before.Header.WindowRight);
  EXPECT_EQ(after.Header.WindowBottom, before.Header.WindowBottom);
  EXPECT_EQ(after.Header.MinimizedX, before.Header.MinimizedX);
  EXPECT_EQ(after.Header.MinimizedY, before.Header.MinimizedY);
  // Asserted, not just expected, because the loop indexes both lists with the same counter.
  ASSERT_EQ(after.Items.size(), before.Items.size());
  for (size_t i = 0; i < before.Items.size(); ++i) {
    const GrpGroupItem& b = before.Items[i];
    const GrpGroupItem& a = after.Items[i];
    SCOPED_TRACE("slot " + std::to_string(b.Slot) + " " + b.Title);
    // Recompiling numbers the slots without gaps: items at 0, 2 and 5 come back at 0, 1 and 2.
    // That is why the items are paired by position and not by slot.
    EXPECT_EQ(a.Slot, static_cast<int>(i));
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.Command, b.Command);
    EXPECT_EQ(a.IconFile, b.IconFile);
    EXPECT_NE(a.Record.IconPathOffset, 0);
    EXPECT_EQ(a.Record.IconX, b.Record.IconX);
    EXPECT_EQ(a.Record.IconY, b.Record.IconY);
    EXPECT_EQ(a.Record.IconIndex, b.Record.IconIndex);
    TagsByKind tb = Sorted(b.Tags);
    TagsByKind ta = Sorted(a.Tags);
    EXPECT_EQ(ta.paths, tb.paths);
    EXPECT_EQ(ta.hot_keys, tb.hot_keys);
    EXPECT_EQ(ta.minimized, tb.minimized);
  }
}

// Item by item, in slot order, the icon images of both files are the same
// bytes, and so is the display data that describes them (a group without
// any image has none).
void ExpectSameIcons(const std::string& original, const std::string& recompiled, size_t* icons) {
  std::vector<RawItem> before = RawItems(original);
  std::vector<RawItem> after = RawItems(recompiled);
  // The display data are the eight bytes from offset 24. When the original has no items there is
  // nothing to describe, so zeros are expected whatever the original holds there.
  EXPECT_EQ(recompiled.substr(24, 8), before.empty() ? std::string(8, '\0') : original.substr(24, 8));
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(before[i].title);
    EXPECT_EQ(after[i].title, before[i].title);
    for (size_t part = 0; part < 3; ++part) {
      EXPECT_EQ(after[i].sizes[part], before[i].sizes[part]) << "part " << part;
      // Compared inside EXPECT_TRUE so that a mismatch does not print the raw image bytes.
      EXPECT_TRUE(after[i].parts[part] == before[i].parts[part]) << "part " << part;
    }
    // Adds up over all files and passes; the caller uses the total to show that there were images
    // to compare.
    if (before[i].sizes[2] != 0) ++*icons;
  }
}

// A group file made from the text alone has no icon image and no display
// data.
void ExpectNoIcons(const std::string& image) {
  EXPECT_EQ(image.substr(24, 8), std::string(8, '\0'));
  for (const RawItem& item : RawItems(image)) {
    SCOPED_TRACE(item.title);
    // The twelve bytes from offset 6 of the item's record have to be zero in a file made without
    // images.
    EXPECT_EQ(image.substr(item.record + 6, 12), std::string(12, '\0'));
  }
}

class CorpusTest : public ::testing::Test {
 protected:
  TestPlatform platform_;
  ScratchDir dir_;
};

// A compile over the group file keeps its icons; one into a new file has
// none.
TEST_F(CorpusTest, EveryRealGroupSurvivesDecompileAndRecompile) {
  std::vector<std::string> names = CorpusFiles();
  PRASK_CORPUS_OR_SKIP(names, kCorpusDir);
  const std::string grp = dir_.File("X.GRP");
  size_t icons = 0;
  for (int swap : {0, 1}) {
    RunOptions options;
    options.SwapHeader = swap;
    for (const std::string& name : names) {
      SCOPED_TRACE(name + (swap ? " /s" : ""));
      const std::string original = ReadFileBytes(std::string(kCorpusDir) + "/" + name);
      // Written afresh for each pass, because the compile below overwrites it.
      dir_.Write("X.GRP", original);
      platform_.clock.text = "Sat Jan 14 09:05:30 1995";
      ASSERT_TRUE(DecompileGrp(options, LogAt(options.Verbose), grp, dir_.File("A.GRI")));
      // X.GRP still holds the original at this point, and the compile takes the icons from there,
      // as the text has none.
      ASSERT_TRUE(CompileGri(options, LogAt(options.Verbose), grp, dir_.File("A.GRI")));
      EXPECT_EQ(platform_.console.out, "");

      const std::string recompiled = dir_.Read("X.GRP");
      // The stored checksum has to match one computed from the finished bytes.
      EXPECT_EQ(GrpChecksum(recompiled), LeWordAt(recompiled, kGrpChecksumOffset));
      ExpectSameGroup(original, recompiled);
      ExpectSameIcons(original, recompiled, &icons);

      // NEW.GRP must not exist yet, or its icons could be kept; it is removed after the checks for
      // the sake of the next pass.
      ASSERT_TRUE(CompileGri(options, LogAt(options.Verbose), dir_.File("NEW.GRP"), dir_.File("A.GRI")));
      const std::string fresh = dir_.Read("NEW.GRP");
      ExpectSameGroup(original, fresh);
      ExpectNoIcons(fresh);
      ::unlink(dir_.File("NEW.GRP").c_str());

      platform_.clock.text = "Mon Feb  6 23:59:59 2023";
      ASSERT_TRUE(DecompileGrp(options, LogAt(options.Verbose), grp, dir_.File("B.GRI")));
      std::vector<std::string> first = SplitTextLines(dir_.Read("A.GRI"));
      std::vector<std::string> second = SplitTextLines(dir_.Read("B.GRI"));
      ASSERT_EQ(first.size(), second.size());
      // Makes sure that the date line exists in both texts, which have equal length by now, before
      // it is indexed.
      ASSERT_GT(first.size(), kDateLine);
      EXPECT_EQ(first[kDateLine], "; Decompiled at Sat Jan 14 09:05:30 1995");
      EXPECT_EQ(second[kDateLine], "; Decompiled at Mon Feb  6 23:59:59 2023");
      for (size_t i = 0; i < first.size(); ++i) {
        if (i != kDateLine) {
          EXPECT_EQ(second[i], first[i]) << "line " << i;
        }
      }
    }
  }
  // The corpus holds icon images: the comparisons above saw some.
  EXPECT_GT(icons, 0u);
}

}  // namespace
}  // namespace prask
