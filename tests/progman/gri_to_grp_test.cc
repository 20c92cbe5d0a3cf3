#include "src/progman/gri_to_grp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/text_lines.h"
#include "tests/testing/text_lines.h"
#include "src/progman/grp_to_gri.h"
#include "src/progman/grp_format.h"
#include "src/base/exit.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"
#include "tests/testing/grp_builder.h"
#include "tests/testing/grp_faulty_fs.h"
#include "tests/testing/grp_raw_reader.h"

namespace prask {
namespace {

using namespace std::string_literals;

GriGroup Read(const std::vector<std::string>& lines, bool swap_header, std::string* messages) {
  GriGroup group;
  EXPECT_EQ(ReadGriLines(lines, swap_header, &group, messages), GriReadStatus::kOk);
  return group;
}

using Check = std::function<void(const GriGroup&)>;

struct ReadRow {
  const char* name;
  std::vector<std::string> lines;
  bool swap;
  std::string messages;
  Check check;
};

void RunReadRows(const std::vector<ReadRow>& rows) {
  for (const ReadRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::string messages;
    GriGroup group = Read(row.lines, row.swap, &messages);
    EXPECT_EQ(messages, row.messages);
    row.check(group);
  }
}

TEST(GriReadTest, HeaderSection) {
  RunReadRows({
      {"defaults",
       {"[Group Info]"},
       false,
       "",
       [](const GriGroup& g) {
         EXPECT_EQ(g.ShowCommand, 1);
         EXPECT_EQ(g.WindowLeft, 0);
         EXPECT_EQ(g.WindowTop, 0);
         EXPECT_EQ(g.WindowRight, 0);
         EXPECT_EQ(g.WindowBottom, 0);
         EXPECT_EQ(g.MinimizedX, 21);
         EXPECT_EQ(g.MinimizedY, 14);
         EXPECT_EQ(g.Name, "");
         EXPECT_TRUE(g.Items.empty());
       }},
      {"keys, section and show-command names in any case",
       {"[group info]", "display=sw_showmaximized", "upperleftx=-5", "UPPERLEFTY=6", "lowerRightX=7", "LowerRightY=8",
        "posx=9", "POSY=10", "prgname= Main Group "},
       false,
       "",
       [](const GriGroup& g) {
         EXPECT_EQ(g.ShowCommand, 3);
         EXPECT_EQ(g.WindowLeft, -5);
         EXPECT_EQ(g.WindowTop, 6);
         EXPECT_EQ(g.WindowRight, 7);
         EXPECT_EQ(g.WindowBottom, 8);
         EXPECT_EQ(g.MinimizedX, 9);
         EXPECT_EQ(g.MinimizedY, 10);
         EXPECT_EQ(g.Name, " Main Group ");
       }},
      {"every show-command name",
       {"[Group Info]", "Display=SW_RESTORE"},
       false,
       "",
       [](const GriGroup& g) { EXPECT_EQ(g.ShowCommand, 9); }},
      {"unknown show command keeps the value before",
       {"[Group Info]", "Display=SW_HIDE", "Display=SW_???????", "Display= SW_SHOW", "Display="},
       false,
       "Invalid Display=<SW_???????"
       "> in header\nInvalid Display=< SW_SHOW> in header\nInvalid Display=<> in header\n",
       [](const GriGroup& g) { EXPECT_EQ(g.ShowCommand, 0); }},
      {"unknown header keys",
       {"[Group Info]", "Foo=1", "Bare", "PosX =3", "=4"},
       false,
       "Invalid key found in header <Foo>\nInvalid key found in header <Bare>\n"
       "Invalid key found in header <PosX >\nInvalid key found in header <>\n",
       [](const GriGroup& g) { EXPECT_EQ(g.MinimizedX, 21); }},
      {"key line before any section",
       {"Command=X.EXE", "Bare", "[Group Info]", "PRGName=G"},
       false,
       "Key outside of any section <Command>\nKey outside of any section <Bare>\n",
       [](const GriGroup& g) {
         EXPECT_EQ(g.Name, "G");
         EXPECT_TRUE(g.Items.empty());
       }},
      {"blanks before the bracket make a key line",
       {"[Group Info]", "  [Item]"},
       false,
       "Invalid key found in header <  [Item]>\n",
       [](const GriGroup& g) { EXPECT_TRUE(g.Items.empty()); }},
      {"comments and empty lines are skipped",
       {";x", "", "[Group Info]", ";PRGName=no", "", "PRGName=yes"},
       false,
       "",
       [](const GriGroup& g) { EXPECT_EQ(g.Name, "yes"); }},
      {"a later value replaces the earlier",
       {"[Group Info]", "PRGName=a", "PosY=1", "PRGName=b", "PosY=2"},
       false,
       "",
       [](const GriGroup& g) {
         EXPECT_EQ(g.Name, "b");
         EXPECT_EQ(g.MinimizedY, 2);
       }},
      {"header section again after an item",
       {"[A]", "[GROUP INFO]", "PosX=1"},
       false,
       "",
       [](const GriGroup& g) {
         EXPECT_EQ(g.Items.size(), 1u);
         EXPECT_EQ(g.MinimizedX, 1);
       }},
      {"header line with a trailing blank is an item",
       {"[Group Info] "},
       false,
       "",
       [](const GriGroup& g) {
         ASSERT_EQ(g.Items.size(), 1u);
         EXPECT_EQ(g.Items[0].Title, "Group Info]");
       }},
  });
}

TEST(GriReadTest, ItemSections) {
  RunReadRows({
      {"title from the section name",
       {"[Notepad]"},
       false,
       "",
       [](const GriGroup& g) {
         ASSERT_EQ(g.Items.size(), 1u);
         EXPECT_EQ(g.Items[0].Title, "Notepad");
         EXPECT_FALSE(g.Items[0].Command.has_value());
       }},
      {"section names are the line less its first and last byte",
       {"[", "[]", "[Notepad] ", "[Notepad", "[[x]]"},
       false,
       "",
       [](const GriGroup& g) {
         ASSERT_EQ(g.Items.size(), 5u);
         EXPECT_EQ(g.Items[0].Title, "");
         EXPECT_EQ(g.Items[1].Title, "");
         EXPECT_EQ(g.Items[2].Title, "Notepad]");
         EXPECT_EQ(g.Items[3].Title, "Notepa");
         EXPECT_EQ(g.Items[4].Title, "[x]");
       }},
      {"every item key",
       {"[T]", "IconFile=I", "Path=P", "EXEDir=E", "Command=C X=1", "IconPosX=-5", "IconPosY=abc", "IconNr=3",
        "ShortCut=1604", "Minimized=1"},
       false,
       "",
       [](const GriGroup& g) {
         ASSERT_EQ(g.Items.size(), 1u);
         const GriItem& i = g.Items[0];
         EXPECT_EQ(i.IconFile, "I");
         EXPECT_EQ(i.WorkDir, "P");
         EXPECT_EQ(i.ExeDir, "E");
         EXPECT_EQ(i.Command, "C X=1");
         EXPECT_EQ(i.IconX, -5);
         EXPECT_EQ(i.IconY, 0);
         EXPECT_EQ(i.IconIndex, 3);
         EXPECT_EQ(i.HotKey, 1604);
         EXPECT_TRUE(i.Minimized);
       }},
      {"item keys in any case",
       {"[T]", "iconfile=I", "PATH=P", "exedir=E", "command=C", "iconposx=1", "ICONPOSY=2", "iconnr=3", "shortcut=4",
        "MINIMIZED=1"},
       false,
       "",
       [](const GriGroup& g) {
         const GriItem& i = g.Items.at(0);
         EXPECT_EQ(i.IconFile + i.WorkDir + i.ExeDir + i.Command.value_or("?"), "IPEC");
         EXPECT_EQ(i.IconX + i.IconY + i.IconIndex + i.HotKey, 10);
         EXPECT_TRUE(i.Minimized);
       }},
      {"only exactly 1 runs minimized",
       {"[a]", "Minimized=1", "[b]", "Minimized=yes", "[c]", "Minimized=01", "[d]", "Minimized= 1", "[e]",
        "Minimized=1 ", "[f]", "Minimized=1", "Minimized=0", "[g]", "Minimized"},
       false,
       "",
       [](const GriGroup& g) {
         ASSERT_EQ(g.Items.size(), 7u);
         EXPECT_TRUE(g.Items[0].Minimized);
         for (size_t i = 1; i < g.Items.size(); ++i) EXPECT_FALSE(g.Items[i].Minimized) << g.Items[i].Title;
       }},
      {"key lines belong to the newest item",
       {"[A]", "IconNr=1", "[B]", "IconNr=2"},
       false,
       "",
       [](const GriGroup& g) {
         ASSERT_EQ(g.Items.size(), 2u);
         EXPECT_EQ(g.Items[0].IconIndex, 1);
         EXPECT_EQ(g.Items[1].IconIndex, 2);
       }},
      {"swapped: the section names the command",
       {"[C:\\X.EXE /p]"},
       true,
       "",
       [](const GriGroup& g) {
         ASSERT_EQ(g.Items.size(), 1u);
         EXPECT_EQ(g.Items[0].Command, "C:\\X.EXE /p");
         EXPECT_EQ(g.Items[0].Title, "");
       }},
      {"swapped: IconTitle is expected, Command is reported but used",
       {"[C:\\X.EXE]", "IconTitle=X", "Command=Y.EXE"},
       true,
       "Key <Command> found, but /s command in commandline\n",
       [](const GriGroup& g) {
         EXPECT_EQ(g.Items.at(0).Command, "Y.EXE");
         EXPECT_EQ(g.Items.at(0).Title, "X");
       }},
      {"not swapped: IconTitle is reported but used",
       {"[T]", "IconTitle=U", "Command=C"},
       false,
       "Key <IconTitle found>, but no /s command in commandline\n",
       [](const GriGroup& g) {
         EXPECT_EQ(g.Items.at(0).Title, "U");
         EXPECT_EQ(g.Items.at(0).Command, "C");
       }},
      {"unknown item keys",
       {"[T]", "Icon=1", "Bare", "Command =X"},
       false,
       "Invalid key found in Icon <Icon>\nInvalid key found in Icon <Bare>\nInvalid key found in Icon <Command >\n",
       [](const GriGroup& g) { EXPECT_FALSE(g.Items.at(0).Command.has_value()); }},
      {"empty values",
       {"[T]", "Command=", "IconFile=", "Path="},
       false,
       "",
       [](const GriGroup& g) {
         EXPECT_EQ(g.Items.at(0).Command, "");
         EXPECT_EQ(g.Items.at(0).IconFile, "");
         EXPECT_EQ(g.Items.at(0).WorkDir, "");
       }},
  });
}

TEST(GriReadTest, LongLinesAreReadInPiecesOf254Bytes) {
  const std::string x246(246, 'x');
  RunReadRows({
      {"a line of 254 bytes is one piece",
       {"[T]", "Command=" + x246},
       false,
       "",
       [&](const GriGroup& g) { EXPECT_EQ(g.Items.at(0).Command, x246); }},
      {"the rest of a longer line is a line of its own",
       {"[T]", "Command=" + x246 + std::string(46, 'y')},
       false,
       "Invalid key found in Icon <" + std::string(46, 'y') + ">\n",
       [&](const GriGroup& g) { EXPECT_EQ(g.Items.at(0).Command, x246); }},
      {"a piece of the rest can be a key line",
       {"[T]", "IconFile=" + std::string(245, 'i') + "Path=P"},
       false,
       "",
       [](const GriGroup& g) {
         EXPECT_EQ(g.Items.at(0).IconFile, std::string(245, 'i'));
         EXPECT_EQ(g.Items.at(0).WorkDir, "P");
       }},
      {"three pieces",
       {"[T]", "Path=" + std::string(249, 'p') + std::string(254, ';') + "IconNr=5"},
       false,
       "",
       [](const GriGroup& g) {
         EXPECT_EQ(g.Items.at(0).WorkDir, std::string(249, 'p'));
         EXPECT_EQ(g.Items.at(0).IconIndex, 5);
       }},
      {"a zero byte ends a piece",
       {"[A\0B]"s, "IconFile=ab\0cd"s, "Path=" + std::string(200, 'p') + "\0"s + std::string(48, 'j') + "IconNr=7"},
       false,
       "",
       [](const GriGroup& g) {
         EXPECT_EQ(g.Items.at(0).Title, "");
         EXPECT_EQ(g.Items.at(0).IconFile, "ab");
         EXPECT_EQ(g.Items.at(0).WorkDir, std::string(200, 'p'));
         EXPECT_EQ(g.Items.at(0).IconIndex, 7);
       }},
  });
}

TEST(GriNumberTest, ReadsLikeTheDecimalConversionAndKeepsTheLow16Bits) {
  struct Row {
    std::string text;
    uint16_t value;
  } rows[] = {
      {"0", 0},
      {"42", 42},
      {"-5", 0xFFFB},
      {"+7", 7},
      {" \t 12", 12},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"0x10", 0},
      {"65535", 0xFFFF},
      {"65536", 0},
      {"65537", 1},
      {"-32768", 0x8000},
      {"-65536", 0},
      {"99999999999999999999", 0xFFFF},
      {"-99999999999999999999", 0},
      {"1 2", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(GriNumber(row.text), row.value);
  }
}

std::string Image(const GriGroup& group) {
  std::string image;
  EXPECT_EQ(BuildGrpImage(group, &image), GrpBuildStatus::kOk);
  return image;
}

TEST(GrpBuildTest, ImageHasTheLayoutOfAGroupFile) {
  struct Row {
    const char* name;
    GriGroup group;
    GrpPlan plan;
  };
  std::vector<Row> rows;
  {
    Row row{"one item with every field", {}, {}};
    row.group.ShowCommand = 3;
    row.group.WindowLeft = 1;
    row.group.WindowTop = 2;
    row.group.WindowRight = 3;
    row.group.WindowBottom = -4;
    row.group.MinimizedX = 5;
    row.group.MinimizedY = -6;
    row.group.Name = "Tools";
    GriItem item;
    item.IconX = -5;
    item.IconY = 7;
    item.IconIndex = 2;
    item.Title = "Calculator";
    item.Command = "CALC.EXE /x";
    item.ExeDir = "C:\\WIN\\";
    item.WorkDir = "C:\\WORK\\";
    item.IconFile = "C:\\I.ICO";
    item.HotKey = 0x0644;
    item.Minimized = true;
    row.group.Items = {item};
    row.plan.ShowCommand = 3;
    row.plan.WindowLeft = 1;
    row.plan.WindowTop = 2;
    row.plan.WindowRight = 3;
    row.plan.WindowBottom = -4;
    row.plan.MinimizedX = 5;
    row.plan.MinimizedY = -6;
    row.plan.Name = "Tools";
    row.plan.Slots = {BuiltItem{-5, 7, 2, "Calculator", "C:\\WIN\\CALC.EXE /x", "C:\\I.ICO"}};
    row.plan.Tags = {HotKeyTag(0, 0x0644), MinimizedTag(0), PathTag(0, "C:\\WORK\\")};
    rows.push_back(row);
  }
  {
    Row row{"empty strings, dropped EXE directory, tags of a later item only", {}, {}};
    row.group.WindowRight = 100;
    row.group.Name = "";
    GriItem bare;
    bare.ExeDir = "C:\\DROPPED\\";
    GriItem later;
    later.Title = "B";
    later.Command = "B.EXE";
    later.Minimized = true;
    GriItem empty_command;
    empty_command.Title = "C";
    empty_command.Command = "";
    empty_command.ExeDir = "D:\\";
    row.group.Items = {bare, later, empty_command};
    row.plan.WindowRight = 100;
    row.plan.Name = "";
    row.plan.Slots = {BuiltItem{0, 0, 0, "", "", ""}, BuiltItem{0, 0, 0, "B", "B.EXE", ""},
                      BuiltItem{0, 0, 0, "C", "D:\\", ""}};
    row.plan.Tags = {MinimizedTag(1)};
    rows.push_back(row);
  }
  {
    Row row{"no item with a tag: the file ends at the group size", {}, {}};
    row.group.WindowBottom = 50;
    row.group.Name = "Plain";
    GriItem a;
    a.Title = "A";
    a.Command = "A.EXE";
    a.IconFile = "A.ICO";
    GriItem b;
    b.Title = "B";
    b.Command = "B.EXE";
    row.group.Items = {a, b};
    row.plan.WindowBottom = 50;
    row.plan.Name = "Plain";
    row.plan.Slots = {BuiltItem{0, 0, 0, "A", "A.EXE", "A.ICO"}, BuiltItem{0, 0, 0, "B", "B.EXE", ""}};
    rows.push_back(row);
  }
  {
    Row row{"tags go in slot order, hot key, minimized, working directory", {}, {}};
    row.group.WindowRight = 1;
    GriItem a;
    a.Title = "A";
    a.WorkDir = "W\\";
    GriItem b;
    b.Title = "B";
    b.HotKey = 7;
    b.WorkDir = "V\\";
    row.group.Items = {a, b};
    row.plan.WindowRight = 1;
    row.plan.Name = "";
    row.plan.Slots = {BuiltItem{0, 0, 0, "A", "", ""}, BuiltItem{0, 0, 0, "B", "", ""}};
    row.plan.Tags = {PathTag(0, "W\\"), HotKeyTag(1, 7), PathTag(1, "V\\")};
    rows.push_back(row);
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string image = Image(row.group);
    EXPECT_EQ(image, BuildGrp(row.plan));
    EXPECT_EQ(GrpChecksum(image), LeWordAt(image, kGrpChecksumOffset));
  }
}

TEST(GrpBuildTest, GroupWithoutItemsHasOneEmptySlot) {
  GriGroup group;
  group.Name = "StartUp";
  std::string image = Image(group);
  ASSERT_EQ(image.size(), 45u);
  EXPECT_EQ(LeWordAt(image, kGrpItemCountOffset), 1);
  EXPECT_EQ(LeWordAt(image, kGrpItemTableOffset), 0);
  EXPECT_EQ(LeWordAt(image, kGrpNameOffsetOffset), 36);
  EXPECT_EQ(image.substr(36), "StartUp\0\0"s);
  EXPECT_EQ(LeWordAt(image, kGrpGroupSizeOffset), 45);
  GrpPlan plan;
  plan.Name = "StartUp";
  plan.Slots = {std::nullopt};
  EXPECT_EQ(image, BuildGrp(plan));
}

TEST(GrpBuildTest, WindowWithoutSizeGetsRoomForTheItems) {
  struct Row {
    size_t items;
    int16_t right, bottom;  // given
    int16_t want_right, want_bottom;
  } rows[] = {
      {0, 0, 0, 0, 0},     {1, 0, 0, 80, 93},    {3, 0, 0, 240, 93},   {7, 0, 0, 560, 93},   {8, 0, 0, 640, 186},
      {9, 0, 0, 640, 186}, {12, 0, 0, 640, 186}, {15, 0, 0, 640, 186}, {16, 0, 0, 640, 279}, {23, 0, 0, 640, 279},
      {3, 500, 0, 500, 0}, {3, 0, 7, 0, 7},      {3, -1, 0, -1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.items) + " items, " + std::to_string(row.right) + "x" + std::to_string(row.bottom));
    GriGroup group;
    group.WindowRight = row.right;
    group.WindowBottom = row.bottom;
    group.Items.resize(row.items);
    GrpHeader header;
    ASSERT_TRUE(ReadGrpHeader(Image(group), &header));
    EXPECT_EQ(header.WindowRight, row.want_right);
    EXPECT_EQ(header.WindowBottom, row.want_bottom);
  }
}

TEST(GrpBuildTest, FilesOf32768BytesOrMoreAreRefused) {
  struct Row {
    const char* name;
    size_t name_size;
    size_t items;
    size_t title_size;
    GrpBuildStatus status;
  } rows[] = {
      {"32767 bytes", 32767 - 38, 0, 0, GrpBuildStatus::kOk},
      {"32768 bytes", 32768 - 38, 0, 0, GrpBuildStatus::kTooLarge},
      {"long titles", 0, 140, 253, GrpBuildStatus::kTooLarge},
      {"an item table that alone is too large", 0, 20000, 0, GrpBuildStatus::kTooLarge},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GriGroup group;
    group.WindowRight = 1;
    group.Name = std::string(row.name_size, 'n');
    for (size_t i = 0; i < row.items; ++i) {
      GriItem item;
      item.Title = std::string(row.title_size, 't');
      group.Items.push_back(item);
    }
    std::string image;
    EXPECT_EQ(BuildGrpImage(group, &image), row.status);
    if (row.status == GrpBuildStatus::kOk) {
      EXPECT_EQ(image.size(), 32767u);
    }
  }
}

TEST(GrpBuildTest, ItemWithoutIconFilePointsAtAnEmptyString) {
  // Offset 0 would make the Program Manager read the file identifier as the
  // icon file name.
  std::string image;
  GriGroup group;
  group.Name = "Tools";
  GriItem editor;
  editor.Title = "Editor";
  editor.Command = "EDIT.COM";
  group.Items = {editor};
  ASSERT_EQ(BuildGrpImage(group, &image), GrpBuildStatus::kOk);
  const size_t record = LeWordAt(image, kGrpItemTableOffset);
  const size_t icon_path = LeWordAt(image, record + kGrpIconPathOffsetOffset);
  const size_t command = LeWordAt(image, record + kGrpCommandOffsetOffset);
  EXPECT_EQ(record + kGrpIconPathOffsetOffset, 0x41u);
  EXPECT_EQ(icon_path, command + std::string("EDIT.COM").size() + 1) << "a string of its own, behind the command";
  ASSERT_LT(icon_path, image.size());
  EXPECT_EQ(image[icon_path], '\0');
}

// Three icon images that differ in every part.
const std::vector<std::string> kIconA = {"A-resource12", std::string(128, 'a'), std::string(512, 'A')};
const std::vector<std::string> kIconB = {"B-resource12", std::string(128, 'b'), std::string(512, 'B')};
const std::vector<std::string> kIconC = {"C-resource12", std::string(128, 'c'), "short xor"};
const std::string kDisplay = "\x20\x00\x20\x00\x01\x04\x00\x00"s;

// The group file a compile replaces: items with images, one of them twice
// under the same title, icon file and index, and one without an image.
std::string OldGroupWithIcons() {
  GrpPlan plan;
  plan.DisplayData = kDisplay;
  plan.Slots = {BuiltItem{0, 0, 0, "Notepad", "NOTEPAD.EXE", "N.EXE", kIconA},
                BuiltItem{0, 0, 2, "Clock", "CLOCK.EXE", std::nullopt, kIconB},
                std::nullopt,
                BuiltItem{0, 0, 1, "Dup", "D.EXE", "D.ICO", kIconC},
                BuiltItem{0, 0, 1, "Dup", "D.EXE", "D.ICO", kIconA},
                BuiltItem{0, 0, 0, "Bare", "X.EXE", "X.ICO"}};
  plan.Tags = {MinimizedTag(1)};
  return BuildGrp(plan);
}

GriItem NewItem(const std::string& title, const std::string& icon_file, int16_t icon_index) {
  GriItem item;
  item.Title = title;
  item.Command = "CHANGED.EXE";
  item.IconFile = icon_file;
  item.IconIndex = icon_index;
  return item;
}

TEST(GrpBuildTest, IconImagesOfTheReplacedFileAreCarriedByTitleIconFileAndIndex) {
  using Parts = std::vector<std::string>;
  const Parts kNone = {"", "", ""};
  struct Row {
    const char* name;
    std::vector<GriItem> items;
    std::vector<Parts> want;  // per new item
  } rows[] = {
      {"same title, icon file and index keep the image",
       {NewItem("Notepad", "N.EXE", 0), NewItem("Clock", "", 2)},
       {kIconA, kIconB}},
      {"the order of the new file does not matter",
       {NewItem("Clock", "", 2), NewItem("New", "", 0), NewItem("Notepad", "N.EXE", 0)},
       {kIconB, kNone, kIconA}},
      {"a renamed item loses its image", {NewItem("Editor", "N.EXE", 0)}, {kNone}},
      {"titles compare exactly", {NewItem("notepad", "N.EXE", 0), NewItem("Notepad ", "N.EXE", 0)}, {kNone, kNone}},
      {"another icon file or index loses it",
       {NewItem("Notepad", "M.EXE", 0), NewItem("Notepad", "N.EXE", 1), NewItem("Clock", "C.ICO", 2),
        NewItem("Notepad", "", 0)},
       {kNone, kNone, kNone, kNone}},
      {"items of the same three take the old ones in order, the last one again",
       {NewItem("Dup", "D.ICO", 1), NewItem("Dup", "D.ICO", 1), NewItem("Dup", "D.ICO", 1)},
       {kIconC, kIconA, kIconA}},
      {"an old item without an image lends none", {NewItem("Bare", "X.ICO", 0)}, {kNone}},
  };
  const std::string old = OldGroupWithIcons();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GriGroup group;
    group.WindowRight = 1;
    group.Items = row.items;
    std::string image;
    ASSERT_EQ(BuildGrpImage(group, &image, old), GrpBuildStatus::kOk);
    EXPECT_EQ(GrpChecksum(image), LeWordAt(image, kGrpChecksumOffset));
    std::vector<RawItem> items = RawItems(image);
    ASSERT_EQ(items.size(), row.want.size());
    bool any = false;
    for (size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(items[i].title);
      for (size_t part = 0; part < 3; ++part) {
        EXPECT_EQ(items[i].parts[part], row.want[i][part]) << "part " << part;
        EXPECT_EQ(items[i].sizes[part], row.want[i][part].size());
        // The parts stand inside the group data, where the Program Manager
        // reads them from.
        if (!row.want[i][part].empty()) {
          EXPECT_LE(items[i].offsets[part] + items[i].sizes[part], LeWordAt(image, 6));
        }
        any = any || !row.want[i][part].empty();
      }
      EXPECT_NE(items[i].icon_path_offset, 0);
    }
    EXPECT_EQ(image.substr(kGrpDisplayDataOffset, 8), any ? kDisplay : std::string(8, '\0'));
    // The same text compiled over the new file keeps it as it is.
    std::string again;
    ASSERT_EQ(BuildGrpImage(group, &again, image), GrpBuildStatus::kOk);
    EXPECT_EQ(again, image);
  }
}

TEST(GrpBuildTest, ReplacedFileThatLendsNoImage) {
  std::string outside = OldGroupWithIcons();
  // The XOR plane of Notepad's image reaches past the end of the file.
  const size_t record = LeWordAt(outside, kGrpItemTableOffset);
  SetLeWord(&outside, record + 10, static_cast<uint16_t>(outside.size()));
  std::string no_header = OldGroupWithIcons();
  no_header[0] = 'X';
  struct Row {
    const char* name;
    std::string old;
  } rows[] = {
      {"image partly outside the file", outside},
      {"not a group file", no_header},
      {"a short file", "PMCC"},
      {"none", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GriGroup group;
    group.Items = {NewItem("Notepad", "N.EXE", 0)};
    std::string image;
    ASSERT_EQ(BuildGrpImage(group, &image, row.old), GrpBuildStatus::kOk);
    std::string fresh;
    ASSERT_EQ(BuildGrpImage(group, &fresh), GrpBuildStatus::kOk);
    EXPECT_EQ(image, fresh);
  }
}

TEST(GrpBuildTest, CarriedImagesCountTowardsTheSizeLimit) {
  GriGroup group;
  group.WindowRight = 1;
  group.Items = {NewItem("Big", "B.ICO", 0)};
  std::string bare;
  ASSERT_EQ(BuildGrpImage(group, &bare), GrpBuildStatus::kOk);
  const size_t room = 32767 - bare.size();  // the bytes an image may take
  for (size_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    GrpPlan plan;
    plan.Slots = {BuiltItem{0, 0, 0, "Big", "OLD.EXE", "B.ICO", {"R", "A", std::string(room - 2 + extra, 'x')}}};
    std::string image;
    EXPECT_EQ(BuildGrpImage(group, &image, BuildGrp(plan)), extra ? GrpBuildStatus::kTooLarge : GrpBuildStatus::kOk);
    if (!extra) {
      EXPECT_EQ(image.size(), 32767u);
    }
  }
}

TEST(GrpBackupNameTest, LastCharacterBecomesB) {
  EXPECT_EQ(GrpBackupName("GROUP.GRP"), "GROUP.GRb");
  EXPECT_EQ(GrpBackupName("/x/main.grp"), "/x/main.grb");
  EXPECT_EQ(GrpBackupName("GROUP.GRB"), "GROUP.GRb");
  EXPECT_EQ(GrpBackupName("GROUP.GRb"), "");
  EXPECT_EQ(GrpBackupName("x"), "b");
  EXPECT_EQ(GrpBackupName(""), "");
}

const char kRoundTripGri[] = R"(;
; Created by Tollamer V2.00
;
; Decompiled at Sat Jan 14 09:05:30 1995
;
;
; Source File <@GRP@>
;
[Group Info]
Display=SW_SHOWMINIMIZED
UpperLeftX=-3
UpperLeftY=0
LowerRightX=400
LowerRightY=300
PosX=-1
PosY=32767
PRGName=Round Trip

[Write]
Command=WRITE.EXE C:\DOCS\A.WRI
EXEDir=C:\WINDOWS\
IconFile=C:\WINDOWS\WRITE.EXE
IconPosX=-32768
IconPosY=12
IconNr=3
ShortCut=65535
Minimized=1
Path=C:\DOCS\

[]
Command=PROG
IconPosX=0
IconPosY=0
IconNr=0

[Dir only]
Command=
EXEDir=C:\TOOLS\
IconPosX=1
IconPosY=2
IconNr=-1
Minimized=1
)";

const char kRoundTripSwappedGri[] = R"(;
; Created by Tollamer V2.00
;
; Decompiled at Sat Jan 14 09:05:30 1995
;
;
; Source File <@GRP@>
;
[Group Info]
Display=SW_RESTORE
UpperLeftX=0
UpperLeftY=0
LowerRightX=80
LowerRightY=93
PosX=21
PosY=14
PRGName=Swapped

[C:\WINDOWS\WRITE.EXE C:\DOCS\A.WRI]
IconTitle=Write
IconFile=C:\WINDOWS\WRITE.EXE
IconPosX=5
IconPosY=6
IconNr=0
ShortCut=1604
Path=C:\DOCS\
)";

std::string WithGrpAndCrLf(const std::string& text, const std::string& grp) {
  std::string named = text;
  named.replace(named.find("@GRP@"), 5, grp);
  std::string out;
  for (char c : named) out += c == '\n' ? "\r\n"s : std::string(1, c);
  return out;
}

class CompileTest : public ::testing::Test {
 protected:
  // The image ReadGriLines and BuildGrpImage make of `text`.
  std::string ImageOf(const std::string& text, bool swap_header = false) {
    std::string messages;
    return Image(Read(SplitTextLines(text), swap_header, &messages));
  }

  std::vector<std::string> DirNames() {
    std::vector<std::string> names;
    EXPECT_TRUE(Sys().fs->ListDirectory(dir_.path(), &names).ok);
    std::sort(names.begin(), names.end());
    return names;
  }

  TestPlatform platform_;
  ScratchDir dir_;
  RunOptions options_;
};

TEST_F(CompileTest, RoundTripThroughTheGroupFileGivesTheSameText) {
  struct Row {
    const char* text;
    int swap;
  } rows[] = {{kRoundTripGri, 0}, {kRoundTripSwappedGri, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.swap);
    options_.SwapHeader = row.swap;
    std::string grp = dir_.File("G.GRP");
    std::string text = WithGrpAndCrLf(row.text, grp);
    dir_.Write("IN.GRI", text);
    ASSERT_TRUE(CompileGri(options_, LogAt(options_.Verbose), grp, dir_.File("IN.GRI")));
    ASSERT_TRUE(DecompileGrp(options_, LogAt(options_.Verbose), grp, dir_.File("OUT.GRI")));
    EXPECT_EQ(dir_.Read("OUT.GRI"), text);
    EXPECT_EQ(platform_.console.out, "");
  }
}

TEST_F(CompileTest, WritesTheImageAndPrintsTheTextMessages) {
  const std::string text = "[Group Info]\r\nDisplay=SW_BOGUS\r\nColor=1\r\n[Item]\r\nCommand=A.EXE\r\nSize=3\r\n";
  dir_.Write("G.GRI", text);
  dir_.Write("G.GRP", "PMCC old group file");
  EXPECT_TRUE(CompileGri(options_, LogAt(options_.Verbose), dir_.File("G.GRP"), dir_.File("G.GRI")));
  EXPECT_EQ(platform_.console.out,
            "Invalid Display=<SW_BOGUS> in header\nInvalid key found in header <Color>\n"
            "Invalid key found in Icon <Size>\n");
  EXPECT_EQ(dir_.Read("G.GRP"), ImageOf(text));
  EXPECT_EQ(DirNames(), (std::vector<std::string>{"G.GRI", "G.GRP"}));
}

// What stands under the group file's name decides whether it is replaced:
// a text (the names swapped) only with /o; a binary GRI input never.
TEST_F(CompileTest, RefusesWhatWouldDestroyAFile) {
  const std::string text = "[Group Info]\r\nPRGName=Main\r\n[Item]\r\nCommand=A.EXE\r\n";
  struct Row {
    const char* name;
    std::string gri;
    std::optional<std::string> grp;  // none: no such file before
    int overwrite;
    bool written;
    std::string out;        // "%G" and "%I" stand for the two names
    bool one_file = false;  // G.GRI is a second name of G.GRP
  } rows[] = {
      {"a text under the group file's name", text, "[a]\r\nk=v\r\n", 0, false, "Not a group file, not replaced <%G>\n"},
      {"with /o it is replaced", text, "[a]\r\nk=v\r\n", 1, true, ""},
      {"an empty file is replaced", text, "", 0, true, ""},
      {"a group file is replaced", text, ImageOf("[Group Info]\r\nPRGName=Old\r\n"), 0, true, ""},
      {"a GRI text with a NUL byte", "[Group Info]\r\nPRGName=A" + std::string(1, '\0') + "B\r\n", std::nullopt, 1,
       false, "GRI file is not a text file <%I>\n"},
      {"a NUL after the end of the data counts for nothing", text + "\x1A" + std::string(3, '\0'), std::nullopt, 0,
       true, ""},
      {"the input is checked before the target", std::string("PMCC\0\0\r\n", 8), "[a]\r\n", 0, false,
       "GRI file is not a text file <%I>\n"},
      {"one file under both names, /o or not", "", text, 1, false, "GRP file is the GRI file <%G>\n", true},
      {"one file is checked before anything else", "", ImageOf(text), 0, false, "GRP file is the GRI file <%G>\n",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    platform_.console.out.clear();
    if (row.grp) dir.Write("G.GRP", *row.grp);
    if (row.one_file) {
      ASSERT_TRUE(NativePlatform().fs->Link(dir.File("G.GRP"), dir.File("G.GRI")).ok);
    } else {
      dir.Write("G.GRI", row.gri);
    }
    options_.Overwrite = row.overwrite;
    EXPECT_EQ(CompileGri(options_, LogAt(options_.Verbose), dir.File("G.GRP"), dir.File("G.GRI")), row.written);
    EXPECT_EQ(platform_.console.out, ReplaceAll(ReplaceAll(row.out, "%G", dir.File("G.GRP")), "%I", dir.File("G.GRI")));
    if (row.written) {
      EXPECT_EQ(dir.Read("G.GRP").substr(0, 4), "PMCC");
    } else {
      EXPECT_EQ(dir.Exists("G.GRP"), row.grp.has_value());
      if (row.grp) {
        EXPECT_EQ(dir.Read("G.GRP"), *row.grp);
      }
    }
  }
}

TEST_F(CompileTest, AnIdenticalImageIsNotWritten) {
  const std::string text = "[Group Info]\r\nPRGName=Main\r\n[Item]\r\nCommand=A.EXE\r\n";
  dir_.Write("G.GRI", text);
  ASSERT_TRUE(CompileGri(options_, LogAt(options_.Verbose), dir_.File("G.GRP"), dir_.File("G.GRI")));
  struct stat before;
  ASSERT_EQ(::stat(dir_.File("G.GRP").c_str(), &before), 0);
  options_.Verbose = 5;
  options_.Backup = true;
  platform_.console.err.clear();
  EXPECT_TRUE(CompileGri(options_, LogAt(options_.Verbose), dir_.File("G.GRP"), dir_.File("G.GRI")));
  struct stat after;
  ASSERT_EQ(::stat(dir_.File("G.GRP").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the group file was replaced";
  EXPECT_EQ(platform_.console.err, "GRP-CO-GRP: " + dir_.File("G.GRP") + "\nGRP-CO-GRI: " + dir_.File("G.GRI") +
                                       "\nGRP file unchanged: " + dir_.File("G.GRP") + "\n");
  EXPECT_EQ(DirNames(), (std::vector<std::string>{"G.GRI", "G.GRP", "G.GRb"})) << "the /b backup is made as always";
}

TEST_F(CompileTest, ProgressAtVerbosityFive) {
  dir_.Write("G.GRI", "[Group Info]\n");
  options_.Verbose = 5;
  EXPECT_TRUE(CompileGri(options_, LogAt(options_.Verbose), dir_.File("G.GRP"), dir_.File("G.GRI")));
  EXPECT_EQ(platform_.console.err, "GRP-CO-GRP: " + dir_.File("G.GRP") + "\nGRP-CO-GRI: " + dir_.File("G.GRI") + "\n");
  platform_.console.err.clear();
  options_.Verbose = 4;
  EXPECT_TRUE(CompileGri(options_, LogAt(options_.Verbose), dir_.File("G.GRP"), dir_.File("G.GRI")));
  EXPECT_EQ(platform_.console.err, "");
}

TEST_F(CompileTest, MissingGriFileWritesNothing) {
  options_.Backup = true;
  EXPECT_FALSE(CompileGri(options_, LogAt(options_.Verbose), dir_.File("G.GRP"), dir_.File("none.GRI")));
  EXPECT_EQ(platform_.console.out, "Can't open GRI-File\n");
  EXPECT_TRUE(DirNames().empty());
}

TEST_F(CompileTest, GroupFileThatCannotBeCreatedEndsTheProgram) {
  dir_.Write("G.GRI", "[Group Info]\n");
  std::string grp = dir_.File("missing/G.GRP");
  int status = -1;
  try {
    CompileGri(options_, LogAt(options_.Verbose), grp, dir_.File("G.GRI"));
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  EXPECT_EQ(status, 2);
  EXPECT_EQ(platform_.console.out, "Can't create outfile <" + grp + ">\n");
}

TEST_F(CompileTest, FailedWriteKeepsTheOldFile) {
  struct Row {
    const char* name;
    bool fail_writes;
    bool fail_commit;
  } rows[] = {{"write fails", true, false}, {"commit fails", false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform_.console.err.clear();
    FaultyFileSystem fs;
    fs.fail_writes = row.fail_writes;
    fs.fail_commit = row.fail_commit;
    dir_.Write("G.GRI", "[Group Info]\n[Item]\n");
    dir_.Write("G.GRP", "PMCC old group file");
    options_.Verbose = 1;
    EXPECT_FALSE(CompileGri(options_, LogAt(options_.Verbose), dir_.File("G.GRP"), dir_.File("G.GRI")));
    EXPECT_EQ(platform_.console.err,
              "Write file failed: " + dir_.File("G.GRP") + "\nProblem: No space left on device\n");
    EXPECT_EQ(platform_.console.out, "");
    EXPECT_EQ(dir_.Read("G.GRP"), "PMCC old group file");
    EXPECT_EQ(DirNames(), (std::vector<std::string>{"G.GRI", "G.GRP"}));
  }
}

TEST_F(CompileTest, TooLargeGroupIsNotWrittenAndNoBackupIsMade) {
  std::string text = "[Group Info]\n";
  for (int i = 0; i < 140; ++i) text += "[" + std::string(252, static_cast<char>('A' + i % 26)) + "]\n";
  dir_.Write("G.GRI", text);
  dir_.Write("G.GRP", "PMCC old group file");
  options_.Backup = true;
  EXPECT_FALSE(CompileGri(options_, LogAt(options_.Verbose), dir_.File("G.GRP"), dir_.File("G.GRI")));
  EXPECT_EQ(platform_.console.out, "GRP file too large, not written <" + dir_.File("G.GRP") + ">\n");
  EXPECT_EQ(dir_.Read("G.GRP"), "PMCC old group file");
  EXPECT_EQ(DirNames(), (std::vector<std::string>{"G.GRI", "G.GRP"}));
}

TEST_F(CompileTest, BackupKeepsTheOldGroupFileUnderItsBName) {
  struct Row {
    const char* name;
    const char* grp;
    int backup;
    std::optional<std::string> old_grp;     // none: no group file yet
    std::optional<std::string> old_backup;  // a backup that exists already
    bool fail_link;
    std::optional<std::string> want_backup;  // content of G.GRb afterwards; none: no such file
    int links, copies;
  } rows[] = {
      {"backup as a link", "G.GRP", 1, "PMCC OLD", std::nullopt, false, "PMCC OLD", 1, 0},
      {"copy when linking fails", "G.GRP", 1, "PMCC OLD", std::nullopt, true, "PMCC OLD", 1, 1},
      {"an existing backup stays", "G.GRP", 1, "PMCC OLD", "PMCC PREVIOUS", false, "PMCC PREVIOUS", 0, 0},
      {"a name ending in b gets no backup", "G.GRb", 1, "PMCC OLD", std::nullopt, false, std::nullopt, 0, 0},
      {"a missing group file gets no backup", "G.GRP", 1, std::nullopt, std::nullopt, false, std::nullopt, 0, 0},
      {"no backup without the option", "G.GRP", 0, "PMCC OLD", std::nullopt, false, std::nullopt, 0, 0},
  };
  const std::string text = "[Group Info]\nPRGName=New\n[Item]\nCommand=A.EXE\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchDir dir;
    FaultyFileSystem fs;
    fs.fail_link = row.fail_link;
    dir.Write("G.GRI", text);
    if (row.old_grp) dir.Write(row.grp, *row.old_grp);
    if (row.old_backup) dir.Write("G.GRb", *row.old_backup);
    options_.Backup = row.backup;
    EXPECT_TRUE(CompileGri(options_, LogAt(options_.Verbose), dir.File(row.grp), dir.File("G.GRI")));
    EXPECT_EQ(dir.Read(row.grp), ImageOf(text));
    if (std::string(row.grp) != "G.GRb") {
      EXPECT_EQ(dir.Exists("G.GRb"), row.want_backup.has_value());
      if (row.want_backup && dir.Exists("G.GRb")) {
        EXPECT_EQ(dir.Read("G.GRb"), *row.want_backup);
      }
    }
    std::vector<std::string> names;
    ASSERT_TRUE(Sys().fs->ListDirectory(dir.path(), &names).ok);
    EXPECT_EQ(names.size(), 2u + (row.want_backup ? 1u : 0u));
    EXPECT_EQ(fs.links, row.links);
    EXPECT_EQ(fs.copies, row.copies);
    EXPECT_EQ(platform_.console.out, "");
  }
}

}  // namespace
}  // namespace prask

namespace prask {
namespace {

// GRI -> GRP -> GRI -> GRP: the second group file equals the first.
class GriRoundTripTest : public ::testing::Test {
 protected:
  void ExpectStable(const std::string& gri, int swap) {
    options_.SwapHeader = swap;
    dir_.Write("A.GRI", gri);
    ASSERT_TRUE(CompileGri(options_, LogAt(options_.Verbose), dir_.File("A.GRP"), dir_.File("A.GRI")));
    ASSERT_TRUE(DecompileGrp(options_, LogAt(options_.Verbose), dir_.File("A.GRP"), dir_.File("B.GRI")));
    ASSERT_TRUE(CompileGri(options_, LogAt(options_.Verbose), dir_.File("B.GRP"), dir_.File("B.GRI")));
    EXPECT_EQ(dir_.Read("B.GRP"), dir_.Read("A.GRP"));
  }

  TestPlatform platform_;
  ScratchDir dir_;
  RunOptions options_;
};

TEST_F(GriRoundTripTest, ItemNamedGroupInfoIsKept) {
  // Found by the round-trip fuzzer: the item's section [Group Info] was read
  // back as the header and the item was lost.
  ExpectStable(ReadFileBytes(PRASK_SOURCE_DIR "/tests/fuzz_regressions/gri_roundtrip_fuzz/item_titled_group_info.gri"),
               0);
  for (int swap : {0, 1}) {
    SCOPED_TRACE(swap);
    ExpectStable("[Group Info]\r\nPRGName=Main\r\n[group info]\r\nCommand=x.exe\r\nIconTitle=t\r\n", swap);
    GrpGroup group;
    ASSERT_EQ(ReadGrpGroup(dir_.Read("B.GRP"), &group), GrpReadResult::kOk);
    ASSERT_EQ(group.Items.size(), 1u);
    EXPECT_EQ(group.Items[0].Command, "x.exe");
  }
  EXPECT_EQ(platform_.console.out.find("Invalid key found in header"), std::string::npos) << platform_.console.out;
}

}  // namespace
}  // namespace prask
