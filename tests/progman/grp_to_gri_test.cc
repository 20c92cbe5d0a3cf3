#include "src/progman/grp_to_gri.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"
#include "tests/testing/grp_builder.h"
#include "tests/testing/grp_faulty_fs.h"

namespace prask {
namespace {

using namespace std::string_literals;

constexpr size_t kHeaderLines = 17;  // comment block and [Group Info] with its keys
const char kCorpusDir[] = PRASK_SOURCE_DIR "/../shared/corpus/grp";

// A group with an empty slot, an item with and one without icon file, tags
// for both items in mixed order and a tag of a kind the reader skips.
GrpPlan SampleSpec() {
  GrpPlan plan;
  plan.Name = "Accessories";
  plan.ShowCommand = 3;
  plan.WindowLeft = 10;
  plan.WindowTop = 20;
  plan.WindowRight = 430;
  plan.WindowBottom = -5;
  plan.Slots = {BuiltItem{8, -19, 0, "Notepad", "C:\\WINDOWS\\NOTEPAD.EXE README.TXT", "C:\\WINDOWS\\NOTEPAD.EXE"},
                std::nullopt, BuiltItem{70, 4, 2, "Clock", "CLOCK.EXE", std::nullopt}};
  plan.Tags = {HotKeyTag(2, 0x0644), PathTag(0, "C:\\WINDOWS\\"), {0x8104, 0, "abcdef"}, MinimizedTag(2)};
  return plan;
}

const char kSampleGri[] = R"(;
; Created by Tollamer V2.00
;
; Decompiled at Sat Jan 14 09:05:30 1995
;
;
; Source File <@GRP@>
;
[Group Info]
Display=SW_SHOWMAXIMIZED
UpperLeftX=10
UpperLeftY=20
LowerRightX=430
LowerRightY=-5
PosX=21
PosY=14
PRGName=Accessories

[Notepad]
Command=NOTEPAD.EXE README.TXT
EXEDir=C:\WINDOWS\
IconFile=C:\WINDOWS\NOTEPAD.EXE
IconPosX=8
IconPosY=-19
IconNr=0
Path=C:\WINDOWS\

[Clock]
Command=CLOCK.EXE
IconPosX=70
IconPosY=4
IconNr=2
ShortCut=1604
Minimized=1
)";

// The golden text for `grp_name`, with the line ends `eol`.
std::string SampleGri(const std::string& grp_name, const std::string& eol) {
  std::string text = kSampleGri;
  text.replace(text.find("@GRP@"), 5, grp_name);
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += eol;
    } else {
      out += c;
    }
  }
  return out;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> GriOf(const std::string& image, bool swap_header) {
  GrpGroup group;
  EXPECT_EQ(ReadGrpGroup(image, &group), GrpReadResult::kOk);
  return FormatGri(group, swap_header, "G.GRP", "Sat Jan 14 09:05:30 1995");
}

// The lines after the header section.
std::vector<std::string> ItemLines(const std::string& image, bool swap_header = false) {
  std::vector<std::string> lines = GriOf(image, swap_header);
  if (lines.size() < kHeaderLines) return {};
  return std::vector<std::string>(lines.begin() + kHeaderLines, lines.end());
}

// The tag lines of the section of slot 0, the first item of a two-item group.
std::vector<std::string> TagLinesOfFirstItem(const std::string& image) {
  std::vector<std::string> lines = ItemLines(image);
  std::vector<std::string> tags;
  for (size_t i = 2; i < lines.size() && !lines[i].empty(); ++i) {
    if (lines[i].rfind("Path=", 0) == 0 || lines[i].rfind("ShortCut=", 0) == 0 ||
        lines[i].rfind("Minimized=", 0) == 0) {
      tags.push_back(lines[i]);
    }
  }
  return tags;
}

TEST(GrpReadTest, BuiltGroupGivesTheGoldenText) {
  EXPECT_EQ(JoinLines(GriOf(BuildGrp(SampleSpec()), false)), SampleGri("G.GRP", "\n"));
}

TEST(GrpReadTest, CommandLineIsSplitIntoCommandAndExeDir) {
  struct Row {
    std::string command;
    std::string program, parameters, drive, dir, name, ext;
    std::vector<std::string> lines;  // Command and EXEDir lines
  } rows[] = {
      {"C:\\WINDOWS\\NOTEPAD.EXE README.TXT",
       "C:\\WINDOWS\\NOTEPAD.EXE",
       " README.TXT",
       "C:",
       "\\WINDOWS\\",
       "NOTEPAD",
       ".EXE",
       {"Command=NOTEPAD.EXE README.TXT", "EXEDir=C:\\WINDOWS\\"}},
      {"NOTEPAD.EXE", "NOTEPAD.EXE", "", "", "", "NOTEPAD", ".EXE", {"Command=NOTEPAD.EXE"}},
      {"C:NOTEPAD.EXE", "C:NOTEPAD.EXE", "", "C:", "", "NOTEPAD", ".EXE", {"Command=NOTEPAD.EXE", "EXEDir=C:"}},
      {"A.B.EXE", "A.B.EXE", "", "", "", "A.B", ".EXE", {"Command=A.B.EXE"}},
      {"C:\\DIR.X\\PROG /a  b",
       "C:\\DIR.X\\PROG",
       " /a  b",
       "C:",
       "\\DIR.X\\",
       "PROG",
       "",
       {"Command=PROG /a  b", "EXEDir=C:\\DIR.X\\"}},
      {"C:\\MSIE50\\iexplore.exe ",
       "C:\\MSIE50\\iexplore.exe",
       " ",
       "C:",
       "\\MSIE50\\",
       "iexplore",
       ".exe",
       {"Command=iexplore.exe ", "EXEDir=C:\\MSIE50\\"}},
      {"/usr/bin/tool -x",
       "/usr/bin/tool",
       " -x",
       "",
       "/usr/bin/",
       "tool",
       "",
       {"Command=tool -x", "EXEDir=/usr/bin/"}},
      {" LEADING", "", " LEADING", "", "", "", "", {"Command= LEADING"}},
      {"", "", "", "", "", "", "", {"Command="}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    CommandParts parts = SplitCommand(row.command);
    EXPECT_EQ(parts.Program, row.program);
    EXPECT_EQ(parts.Parameters, row.parameters);
    EXPECT_EQ(parts.Path.drive, row.drive);
    EXPECT_EQ(parts.Path.dir, row.dir);
    EXPECT_EQ(parts.Path.name, row.name);
    EXPECT_EQ(parts.Path.ext, row.ext);

    GrpPlan plan;
    plan.Slots = {BuiltItem{0, 0, 0, "T", row.command, std::nullopt}};
    std::vector<std::string> expected = {"", "[T]"};
    expected.insert(expected.end(), row.lines.begin(), row.lines.end());
    expected.insert(expected.end(), {"IconPosX=0", "IconPosY=0", "IconNr=0"});
    EXPECT_EQ(ItemLines(BuildGrp(plan)), expected);
  }
}

TEST(GrpReadTest, SwappedSectionsAreNamedByTheCommandLine) {
  GrpPlan plan = SampleSpec();
  std::vector<std::string> lines = ItemLines(BuildGrp(plan), true);
  std::vector<std::string> expected = {"",
                                       "[C:\\WINDOWS\\NOTEPAD.EXE README.TXT]",
                                       "IconTitle=Notepad",
                                       "IconFile=C:\\WINDOWS\\NOTEPAD.EXE",
                                       "IconPosX=8",
                                       "IconPosY=-19",
                                       "IconNr=0",
                                       "Path=C:\\WINDOWS\\",
                                       "",
                                       "[CLOCK.EXE]",
                                       "IconTitle=Clock",
                                       "IconPosX=70",
                                       "IconPosY=4",
                                       "IconNr=2",
                                       "ShortCut=1604",
                                       "Minimized=1"};
  EXPECT_EQ(lines, expected);
}

TEST(GrpReadTest, ShowCommandNameComesFromTheLowByte) {
  struct Row {
    uint16_t show;
    std::string line;
  } rows[] = {
      {0, "Display=SW_HIDE"},
      {1, "Display=SW_SHOWNORMAL"},
      {2, "Display=SW_SHOWMINIMIZED"},
      {4, "Display=SW_SHOWNOACTIVATE"},
      {5, "Display=SW_SHOW"},
      {6, "Display=SW_MINIMIZE"},
      {7, "Display=SW_SHOWMINNOACTIVATE"},
      {8, "Display=SW_SHOWNA"},
      {9, "Display=SW_RESTORE"},
      {10, "Display=SW_???????"},
      {12, "Display=SW_???????"},
      {255, "Display=SW_???????"},
      {0x0103, "Display=SW_SHOWMAXIMIZED"},
      {0xFF00, "Display=SW_HIDE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.show);
    GrpPlan plan;
    plan.ShowCommand = row.show;
    std::vector<std::string> lines = GriOf(BuildGrp(plan), false);
    ASSERT_GT(lines.size(), 9u);
    EXPECT_EQ(lines[9], row.line);
  }
}

TEST(GrpReadTest, GroupWithoutItemsGivesTheHeaderSectionOnly) {
  for (bool tag_list : {false, true}) {
    SCOPED_TRACE(tag_list);
    GrpPlan plan;
    plan.Name = "StartUp";
    plan.Slots = {std::nullopt};
    plan.TagList = tag_list;
    std::vector<std::string> lines = GriOf(BuildGrp(plan), false);
    ASSERT_EQ(lines.size(), kHeaderLines);
    EXPECT_EQ(lines.back(), "PRGName=StartUp");
  }
}

TEST(GrpReadTest, TagsGoToTheirSlotInFileOrderAndDamagedListsEndTheScan) {
  using Patch = std::function<void(std::string*)>;
  struct Row {
    const char* name;
    std::vector<BuiltTag> tags;
    std::vector<std::string> expected;
    Patch patch;
  } rows[] = {
      {"file order and repeated kinds",
       {MinimizedTag(0), PathTag(0, "A\\"), HotKeyTag(0, 5), PathTag(0, "B\\")},
       {"Minimized=1", "Path=A\\", "ShortCut=5", "Path=B\\"},
       nullptr},
      {"tags of other slots stay out", {PathTag(1, "X"), HotKeyTag(1, 3), MinimizedTag(0)}, {"Minimized=1"}, nullptr},
      {"hot key as unsigned number", {HotKeyTag(0, 0xFFFF)}, {"ShortCut=65535"}, nullptr},
      {"unknown kind is skipped with its data",
       {{0x8104, 0, LeWord(0x8103) + LeWord(0) + LeWord(6) + LeWord(0x8101) + LeWord(0) + LeWord(8) + "Q"},
        HotKeyTag(0, 9)},
       {"ShortCut=9"},
       nullptr},
      {"tag smaller than a head ends the scan", {{0x8103, 0, "", 5}, PathTag(0, "A")}, {}, nullptr},
      {"tag of size 0 ends the scan", {{0x8101, 0, "Z"s + '\0', 0}, MinimizedTag(0)}, {}, nullptr},
      {"end tag ends the scan", {HotKeyTag(0, 1), {0xFFFF, 0, ""}, MinimizedTag(0)}, {"ShortCut=1"}, nullptr},
      {"slot past the item count", {PathTag(7, "x"), {0x8103, 0xFFFF, ""}}, {}, nullptr},
      {"size running past the end of the file", {{0x8104, 0, "", 0xFFF0}, MinimizedTag(0)}, {}, nullptr},
      {"start tag is not looked at",
       {HotKeyTag(0, 9)},
       {"ShortCut=9"},
       [](std::string* image) {
         size_t start = LeWordAt(*image, 6);
         SetLeWord(image, start, 0x8103);
         SetLeWord(image, start + 2, 0);
         SetLeWord(image, start + 4, 6);
       }},
      {"group size past the end of the file",
       {MinimizedTag(0)},
       {},
       [](std::string* image) { SetLeWord(image, 6, 0xFFFF); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GrpPlan plan;
    plan.Slots = {BuiltItem{0, 0, 0, "First", "A.EXE", std::nullopt},
                  BuiltItem{0, 0, 0, "Second", "B.EXE", std::nullopt}};
    plan.Tags = row.tags;
    std::string image = BuildGrp(plan);
    if (row.patch) row.patch(&image);
    EXPECT_EQ(TagLinesOfFirstItem(image), row.expected);
  }
}

TEST(GrpReadTest, TagsCutOffByTheEndOfTheFile) {
  GrpPlan plan;
  plan.Slots = {BuiltItem{0, 0, 0, "T", "A.EXE", std::nullopt}};
  struct Row {
    const char* name;
    BuiltTag tag;
    size_t cut;  // bytes removed from the end (the end tag is 6)
    std::vector<std::string> expected;
  } rows[] = {
      {"path string runs to the end of the file", PathTag(0, "C:\\DIR\\"), 7, {"Path=C:\\DIR\\"}},
      {"hot key word missing", HotKeyTag(0, 7), 8, {}},
      {"head cut", MinimizedTag(0), 7, {}},
      {"head exactly at the end", MinimizedTag(0), 6, {"Minimized=1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    plan.Tags = {row.tag};
    std::string image = BuildGrp(plan);
    image.resize(image.size() - row.cut);
    EXPECT_EQ(TagLinesOfFirstItem(image), row.expected);
  }
}

TEST(GrpReadTest, OffsetsOutsideTheFileAreNeverRead) {
  using Patch = std::function<void(std::string*)>;
  struct Row {
    const char* name;
    Patch patch;
    std::vector<int> unreadable;
    std::vector<std::string> sections;  // section lines in order
    std::string must_contain;           // a line the text must hold
    std::string must_lack = "";         // the start of lines the text must not hold
  } rows[] = {
      {"table entry outside", [](std::string* i) { SetLeWord(i, 36, 0xFFF0); }, {1}, {"[First]"}, ""},
      {"record partly outside",
       [](std::string* i) { SetLeWord(i, 36, static_cast<uint16_t>(i->size() - 10)); },
       {1},
       {"[First]"},
       ""},
      {"record exactly at the end",
       [](std::string* i) {
         i->append(i->substr(LeWordAt(*i, 36), 24));
         SetLeWord(i, 36, static_cast<uint16_t>(i->size() - 24));
       },
       {},
       {"[First]", "[Second]"},
       ""},
      {"title offset outside",
       [](std::string* i) { SetLeWord(i, LeWordAt(*i, 34) + 18, 0xFFFF); },
       {},
       {"[]", "[Second]"},
       ""},
      {"command offset outside",
       [](std::string* i) { SetLeWord(i, LeWordAt(*i, 34) + 20, 0xFFFF); },
       {},
       {"[First]", "[Second]"},
       "Command="},
      {"icon path offset outside: no icon file",
       [](std::string* i) { SetLeWord(i, LeWordAt(*i, 34) + 22, 0xFFFF); },
       {},
       {"[First]", "[Second]"},
       "",
       "IconFile"},
      {"icon path at an empty string: no icon file",
       [](std::string* i) { SetLeWord(i, LeWordAt(*i, 34) + 22, static_cast<uint16_t>(i->size() - 1)); },
       {},
       {"[First]", "[Second]"},
       "",
       "IconFile"},
      {"icon path offset 0 does not read the identifier",
       [](std::string* i) { SetLeWord(i, LeWordAt(*i, 34) + 22, 0); },
       {},
       {"[First]", "[Second]"},
       "",
       "IconFile"},
      {"name offset outside",
       [](std::string* i) { SetLeWord(i, 22, 0xFFFF); },
       {},
       {"[First]", "[Second]"},
       "PRGName="},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GrpPlan plan;
    plan.Slots = {BuiltItem{0, 0, 0, "First", "A.EXE", "A.ICO"}, BuiltItem{0, 0, 0, "Second", "B.EXE", std::nullopt}};
    std::string image = BuildGrp(plan);
    row.patch(&image);
    GrpGroup group;
    ASSERT_EQ(ReadGrpGroup(image, &group), GrpReadResult::kOk);
    EXPECT_EQ(group.UnreadableSlots, row.unreadable);
    std::vector<std::string> lines = FormatGri(group, false, "G.GRP", "date");
    std::vector<std::string> sections;
    for (size_t i = kHeaderLines; i < lines.size(); ++i) {
      if (!lines[i].empty() && lines[i][0] == '[') sections.push_back(lines[i]);
    }
    EXPECT_EQ(sections, row.sections);
    if (!row.must_contain.empty()) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), row.must_contain), lines.end());
    }
    if (!row.must_lack.empty()) {
      for (const std::string& line : lines) EXPECT_NE(line.rfind(row.must_lack, 0), 0u) << line;
    }
  }
}

TEST(GrpReadTest, EmptySlotsAndSlotsPastTheFile) {
  // No slots and no name: a 36-byte file. Claiming three slots makes slot 0
  // the name's pad word (empty) and puts slots 1 and 2 outside the file.
  GrpPlan plan;
  plan.Name = "";
  std::string image = BuildGrp(plan);
  ASSERT_EQ(image.size(), 36u);
  SetLeWord(&image, 32, 3);
  GrpGroup group;
  ASSERT_EQ(ReadGrpGroup(image, &group), GrpReadResult::kOk);
  EXPECT_TRUE(group.Items.empty());
  EXPECT_EQ(group.UnreadableSlots, (std::vector<int>{1, 2}));
}

TEST(GrpReadTest, HeaderMustBeWholeAndStartWithTheIdentifier) {
  std::string image = BuildGrp(SampleSpec());
  for (size_t size = 0; size < 34; ++size) {
    SCOPED_TRACE(size);
    GrpGroup group;
    EXPECT_EQ(ReadGrpGroup(image.substr(0, size), &group), GrpReadResult::kShortHeader);
  }
  for (const char* id : {"PMCD", "pmcc", "XMCC", "\0MCC"}) {
    SCOPED_TRACE(id);
    std::string bad = image;
    bad.replace(0, 4, std::string(id, 4));
    GrpGroup group;
    EXPECT_EQ(ReadGrpGroup(bad, &group), GrpReadResult::kNotGroupFile);
  }
}

// What every damaged file must still give: a bounded record whose items all
// come from slots the header counts.
void ExpectSaneRecord(const std::string& image, const GrpGroup& group) {
  EXPECT_LE(group.Items.size() + group.UnreadableSlots.size(), group.Header.ItemCount);
  for (const GrpGroupItem& item : group.Items) {
    EXPECT_LT(item.Slot, group.Header.ItemCount);
    EXPECT_LE(item.Title.size(), kGrpStringMax);
    EXPECT_LE(item.Tags.size(), image.size() / kGrpTagHeadSize);
  }
  FormatGri(group, false, "G.GRP", "date");
  FormatGri(group, true, "G.GRP", "date");
}

// Every prefix of `image` reads without fault; an item that a prefix still
// holds has a title that begins the whole file's title.
void CheckEveryPrefix(const std::string& image) {
  GrpGroup whole;
  ASSERT_EQ(ReadGrpGroup(image, &whole), GrpReadResult::kOk);
  for (size_t size = 0; size <= image.size(); ++size) {
    SCOPED_TRACE(size);
    std::string prefix = image.substr(0, size);
    GrpGroup group;
    GrpReadResult result = ReadGrpGroup(prefix, &group);
    ASSERT_EQ(result, size < kGrpHeaderSize ? GrpReadResult::kShortHeader : GrpReadResult::kOk);
    if (result != GrpReadResult::kOk) continue;
    ExpectSaneRecord(prefix, group);
    for (const GrpGroupItem& item : group.Items) {
      auto full = std::find_if(whole.Items.begin(), whole.Items.end(),
                               [&](const GrpGroupItem& w) { return w.Slot == item.Slot; });
      ASSERT_NE(full, whole.Items.end());
      EXPECT_EQ(full->Title.compare(0, item.Title.size(), item.Title), 0);
      EXPECT_LE(item.Tags.size(), full->Tags.size());
    }
  }
}

// Every byte of `image` changed with each of `masks` reads without fault.
void CheckFlippedBytes(const std::string& image, const std::vector<unsigned char>& masks) {
  for (size_t pos = 0; pos < image.size(); ++pos) {
    for (unsigned char mask : masks) {
      std::string damaged = image;
      damaged[pos] = static_cast<char>(damaged[pos] ^ mask);
      GrpGroup group;
      GrpReadResult result = ReadGrpGroup(damaged, &group);
      if (pos < 4) {
        ASSERT_EQ(result, GrpReadResult::kNotGroupFile) << pos;
        continue;
      }
      ASSERT_EQ(result, GrpReadResult::kOk) << pos;
      ExpectSaneRecord(damaged, group);
    }
  }
}

TEST(GrpDamageTest, EveryPrefixOfABuiltFile) { CheckEveryPrefix(BuildGrp(SampleSpec())); }

TEST(GrpDamageTest, EveryBitOfABuiltFileFlipped) {
  CheckFlippedBytes(BuildGrp(SampleSpec()), {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80});
}

TEST(GrpDamageTest, EveryPrefixAndFlippedByteOfARealFile) {
  std::string path = std::string(kCorpusDir) + "/standardgalactic_autodoxx_GAMES.GRP";
  TestPlatform platform;
  if (!Sys().fs->Exists(path)) GTEST_SKIP() << "no corpus file " << path;
  std::string image = ReadFileBytes(path);
  CheckEveryPrefix(image);
  CheckFlippedBytes(image, {0xFF, 0x80});
}

class DecompileTest : public ::testing::Test {
 protected:
  TestPlatform platform_;
  ScratchDir dir_;
  RunOptions options_;
};

TEST_F(DecompileTest, WritesTheGriFileWithCrLfLineEnds) {
  std::string grp = dir_.File("GROUP.GRP");
  dir_.Write("GROUP.GRP", BuildGrp(SampleSpec()));
  dir_.Write("GROUP.GRI", "; an older GRI text, which must go\r\n[Group Info]\r\nPRGName=Old\r\n");
  EXPECT_TRUE(DecompileGrp(options_, LogAt(options_.Verbose), grp, dir_.File("GROUP.GRI")));
  EXPECT_EQ(dir_.Read("GROUP.GRI"), SampleGri(grp, "\r\n"));
  EXPECT_EQ(platform_.console.out, "");
  EXPECT_EQ(platform_.console.err, "");
}

TEST_F(DecompileTest, UnreadableInputLeavesTheGriFileAlone) {
  std::string image = BuildGrp(SampleSpec());
  std::string bad_id = image;
  bad_id[3] = 'X';
  struct Row {
    const char* name;
    std::optional<std::string> bytes;  // none: the file does not exist
    std::string out;                   // @ stands for the GRP name
  } rows[] = {
      {"missing", std::nullopt, "Can't open inputfile <@>\n"},
      {"empty", "", "Inputfile error reading GRP Header\n"},
      {"33 bytes", image.substr(0, 33), "Inputfile error reading GRP Header\n"},
      {"not a group", bad_id, "Invalid GRP file\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform_.console.out.clear();
    std::string grp = dir_.File(std::string(row.name) + ".GRP");
    if (row.bytes) dir_.Write(std::string(row.name) + ".GRP", *row.bytes);
    dir_.Write("OUT.GRI", "old");
    EXPECT_FALSE(DecompileGrp(options_, LogAt(options_.Verbose), grp, dir_.File("OUT.GRI")));
    std::string expected = row.out;
    if (expected.find('@') != std::string::npos) expected.replace(expected.find('@'), 1, grp);
    EXPECT_EQ(platform_.console.out, expected);
    EXPECT_EQ(dir_.Read("OUT.GRI"), "old");
    // No GRI file is made either.
    EXPECT_FALSE(DecompileGrp(options_, LogAt(options_.Verbose), grp, dir_.File("NEW.GRI")));
    EXPECT_FALSE(dir_.Exists("NEW.GRI"));
  }
}

// What stands under the GRI file's name decides whether it is replaced: the
// group file itself never, other kinds of file only with /o.
TEST_F(DecompileTest, RefusesWhatWouldDestroyAFile) {
  const std::string image = BuildGrp(SampleSpec());
  std::string not_a_group = image;
  not_a_group[3] = 'X';
  enum class Name { kFile, kHardLink, kSymbolicLink };  // how G.GRI stands before the run
  struct Row {
    const char* name;
    std::string grp;
    Name gri_is;
    std::optional<std::string> gri;  // its bytes, for kFile; none: no such file
    int overwrite;
    std::string out;  // "%I" stands for the GRI name; "" when it is replaced
  } rows[] = {
      {"a GRI text", image, Name::kFile, "; old\r\n[Group Info]\r\nPRGName=Old\r\n", 0, ""},
      {"no file", image, Name::kFile, std::nullopt, 0, ""},
      {"an empty file", image, Name::kFile, "", 0, ""},
      {"the header in any case, after a byte-order mark", image, Name::kFile, "\xEF\xBB\xBF[group INFO]\n", 0, ""},
      {"the header in a later piece of a long line", image, Name::kFile, std::string(254, 'x') + "[Group Info]\r\n", 0,
       ""},
      {"a NUL byte after the end of the data", image, Name::kFile, std::string("[Group Info]\r\n\x1A\0", 16), 0, ""},
      {"a text without the header", image, Name::kFile, "my notes\n[Group Info\n", 0,
       "Not a GRI file, not replaced <%I>\n"},
      {"the header after blanks", image, Name::kFile, " [Group Info]\r\n", 0, "Not a GRI file, not replaced <%I>\n"},
      {"a NUL byte", image, Name::kFile, std::string("[Group Info]\r\nPRGName=A\0B\r\n", 27), 0,
       "Not a GRI file, not replaced <%I>\n"},
      {"the start of a group file", image, Name::kFile, "PMCC\r\n[Group Info]\r\n", 0,
       "Not a GRI file, not replaced <%I>\n"},
      {"a group file", image, Name::kFile, image, 0, "Not a GRI file, not replaced <%I>\n"},
      {"with /o any file is replaced", image, Name::kFile, "my notes\n", 1, ""},
      {"the group file under a second name", image, Name::kHardLink, std::nullopt, 1,
       "GRI file is the GRP file <%I>\n"},
      {"a symbolic link to the group file", image, Name::kSymbolicLink, std::nullopt, 0,
       "GRI file is the GRP file <%I>\n"},
      {"the group file's own checks come first", not_a_group, Name::kHardLink, std::nullopt, 0, "Invalid GRP file\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    platform_.console.out.clear();
    const std::string grp = dir.File("G.GRP");
    const std::string gri = dir.File("G.GRI");
    dir.Write("G.GRP", row.grp);
    if (row.gri_is == Name::kHardLink) {
      ASSERT_TRUE(NativePlatform().fs->Link(grp, gri).ok);
    }
    if (row.gri_is == Name::kSymbolicLink) {
#ifdef _WIN32
      continue;  // a symbolic link needs rights a test may not have
#else
      ASSERT_EQ(::symlink("G.GRP", gri.c_str()), 0);
#endif
    }
    if (row.gri) dir.Write("G.GRI", *row.gri);
    auto gri_bytes = [&] { return dir.Exists("G.GRI") ? std::optional<std::string>(dir.Read("G.GRI")) : std::nullopt; };
    const std::optional<std::string> before = gri_bytes();
    options_.Overwrite = row.overwrite;
    EXPECT_EQ(DecompileGrp(options_, LogAt(options_.Verbose), grp, gri), row.out.empty());
    EXPECT_EQ(platform_.console.out, ReplaceAll(row.out, "%I", gri));
    EXPECT_EQ(dir.Read("G.GRP"), row.grp);
    EXPECT_EQ(gri_bytes(), row.out.empty() ? SampleGri(grp, "\r\n") : before);
  }
}

TEST_F(DecompileTest, UnreadableItemIsReportedAndTheOthersWritten) {
  std::string image = BuildGrp(SampleSpec());
  SetLeWord(&image, 34, 0xFFFE);  // slot 0 lies outside the file
  dir_.Write("G.GRP", image);
  EXPECT_FALSE(DecompileGrp(options_, LogAt(options_.Verbose), dir_.File("G.GRP"), dir_.File("G.GRI")));
  EXPECT_EQ(platform_.console.out, "Can't read PRG Item Nr. 0\n");
  std::string gri = dir_.Read("G.GRI");
  EXPECT_EQ(gri.find("[Notepad]"), std::string::npos);
  EXPECT_NE(gri.find("\r\n[Clock]\r\nCommand=CLOCK.EXE\r\n"), std::string::npos);
}

TEST_F(DecompileTest, GriFileThatCannotBeCreated) {
  dir_.Write("G.GRP", BuildGrp(SampleSpec()));
  std::string gri = dir_.File("missing/G.GRI");
  options_.Verbose = 1;
  EXPECT_FALSE(DecompileGrp(options_, LogAt(options_.Verbose), dir_.File("G.GRP"), gri));
  EXPECT_EQ(platform_.console.err, "GRP-DC    : Can't create outputfile :" + gri + "\n");
  EXPECT_EQ(platform_.console.out, "");
  // Without the input the output failure is still the one reported.
  platform_.console.err.clear();
  EXPECT_FALSE(DecompileGrp(options_, LogAt(options_.Verbose), dir_.File("none.GRP"), gri));
  EXPECT_EQ(platform_.console.err, "GRP-DC    : Can't create outputfile :" + gri + "\n");
  EXPECT_EQ(platform_.console.out, "");
}

TEST_F(DecompileTest, FailedGriWriteIsReported) {
  FaultyFileSystem fs;
  fs.fail_writes = true;
  dir_.Write("G.GRP", BuildGrp(SampleSpec()));
  options_.Verbose = 1;
  EXPECT_FALSE(DecompileGrp(options_, LogAt(options_.Verbose), dir_.File("G.GRP"), dir_.File("G.GRI")));
  EXPECT_EQ(platform_.console.err, "Write file failed: " + dir_.File("G.GRI") + "\nProblem: No space left on device\n");
  EXPECT_EQ(platform_.console.out, "");
}

TEST_F(DecompileTest, ProgressAndCommandSplitAtVerbosityFive) {
  GrpPlan plan = SampleSpec();
  plan.Slots.resize(1);
  dir_.Write("G.GRP", BuildGrp(plan));
  std::string grp = dir_.File("G.GRP");
  std::string gri = dir_.File("G.GRI");
  const std::string names = "GRP-DC-GRP: " + grp + "\nGRP-DC-GRI: " + gri + "\n";
  const std::string split =
      "Originalentry: C:\\WINDOWS\\NOTEPAD.EXE README.TXT\n"
      "EXE-Part     : C:\\WINDOWS\\NOTEPAD.EXE\n"
      "Parameter    :  README.TXT\n"
      "   ->   Drive: C:\n"
      "   ->   dir  : \\WINDOWS\\\n"
      "   ->   FName: NOTEPAD\n"
      "   ->   Ext  : .EXE\n";
  struct Row {
    int verbose;
    int swap;
    std::string err;
  } rows[] = {{5, 0, names + split}, {9, 0, names + split}, {5, 1, names}, {4, 0, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.verbose * 10 + row.swap);
    platform_.console.err.clear();
    options_.Verbose = row.verbose;
    options_.SwapHeader = row.swap;
    EXPECT_TRUE(DecompileGrp(options_, LogAt(options_.Verbose), grp, gri));
    EXPECT_EQ(platform_.console.err, row.err);
  }
}

}  // namespace
}  // namespace prask
