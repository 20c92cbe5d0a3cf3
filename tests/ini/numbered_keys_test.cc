#include "src/ini/numbered_keys.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "src/ini/cmd_parser.h"
#include "src/ini/command_store.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"
#include "tests/testing/ini_edit.h"

namespace prask {
namespace {

// One above the largest number GetNum gives, which leaves room to count one further without
// overflow.
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

class NumberedKeysTest : public ::testing::Test {
 protected:
  Logger Quiet() const { return LogAt(0); }
  Logger Tracing() const { return LogAt(9); }

  // Stores the commands of `lines` afresh as the CMD reader would, in file
  // order (so the last line ends up first in the command list).
  void Store(const std::vector<std::string>& lines) {
    // Drops the commands of the row before, and with them the nodes, so a pointer taken earlier
    // must not be used after this.
    commands_ = CommandSet();
    for (const std::string& line : lines) ParseCmdLine(Quiet(), line, &commands_);
  }

  // The newest command stored.
  CmdNode& Newest() { return commands_.CommandList.front(); }

  // The nodes of the command list, oldest first (that is, in CMD file order).
  std::vector<CmdNode*> NodesInFileOrder() {
    std::vector<CmdNode*> nodes;
    // The list runs from newest to oldest, so putting each node in front turns it round: B, A
    // becomes A, B. The pointers lead into commands_ and are good until the next Store.
    for (CmdNode& node : commands_.CommandList) nodes.insert(nodes.begin(), &node);
    return nodes;
  }

  CommandSet commands_;
  TestPlatform platform_;
};

TEST_F(NumberedKeysTest, GetNumReadsTheTrailingDigits) {
  const std::string nines(1000, '9');
  const std::string zeros_then_five = std::string(999, '0') + "5";
  const std::string one_and_zeros = "Font1" + std::string(999, '0');
  struct Case {
    const char* name;
    std::string key;
    int32_t number;
  };
  const Case cases[] = {
      {"two digits", "Font12", 12},
      {"no digits", "Font", 0},
      {"empty key", "", 0},
      {"leading zeros", "Font007", 7},
      {"only the last run counts", "x1y2", 2},
      {"digits only", "123", 123},
      {"blank before the digits", "Font 7", 7},
      {"digit not at the end", "Font1a", 0},
      {"largest kept as is", "Font2147483646", 2147483646},
      {"int32 maximum saturates", "Font2147483647", 2147483646},
      {"just past int32 saturates", "Font2147483648", 2147483646},
      {"far past int32 saturates", "Font99999999999999999999", 2147483646},
      {"1000 nines saturate", "Font" + nines, 2147483646},
      {"1000 digits mostly zeros", "Font" + zeros_then_five, 5},
      {"a one and 999 zeros saturates", one_and_zeros, 2147483646},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TracedKeyNumber(Quiet(), c.key), c.number);
  }
}

TEST_F(NumberedKeysTest, GetNumTracesTheDigitsAtLevelNine) {
  struct Case {
    const char* key;
    int verbose;
    const char* err;
  };
  const Case cases[] = {
      {"Font12", 9, "GetNum returns : 12\n"},
      {"Font007", 9, "GetNum returns : 007\n"},
      {"Font", 9, "GetNum returns : \n"},
      {"Font12", 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    platform_.console.err.clear();
    RunOptions options;
    options.Verbose = c.verbose;
    TracedKeyNumber(LogAt(options.Verbose), c.key);
    EXPECT_EQ(platform_.console.err, c.err);
  }
}

TEST_F(NumberedKeysTest, SNumGivesTheFamilyName) {
  struct Case {
    std::string key;
    std::string family;
  };
  const Case cases[] = {
      {"Font 12", "FONT"},
      {"key3", "KEY"},
      {"x1y2", "X1Y"},
      {"Font", "FONT"},
      {"Fonts1", "FONTS"},
      {"Font1a", "FONT1A"},
      {"Font\t3", "FONT"},
      {"Font 1 2", "FONT 1"},
      {"12", ""},
      {"", ""},
      {"\xe4pfel9", "\xe4PFEL"},
      {"Font" + std::string(1000, '7'), "FONT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.substr(0, 20));
    EXPECT_EQ(TracedFamilyName(Quiet(), c.key), c.family);
  }
}

TEST_F(NumberedKeysTest, SNumTracesItsResultAtLevelNine) {
  TracedFamilyName(Tracing(), "Font 12");
  EXPECT_EQ(platform_.console.err, "SNum returns :FONT\n");
  platform_.console.err.clear();
  RunOptions options;
  options.Verbose = 8;
  TracedFamilyName(LogAt(options.Verbose), "Font 12");
  EXPECT_EQ(platform_.console.err, "");
}

// Adding one to the int32 maximum would be signed overflow, which is undefined in C++, so the
// number stays there. Several commands can then end up with the same number, as the saturation
// rows of EditsOfNumberedKeys show.
TEST_F(NumberedKeysTest, NextKeyNumberSaturatesAtTheInt32Maximum) {
  struct Case {
    int32_t number;
    int32_t next;
  };
  const Case cases[] = {
      {0, 1}, {7, 8}, {2147483645, 2147483646}, {2147483646, kInt32Max}, {kInt32Max, kInt32Max},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(NextKeyNumber(c.number), c.next);
  }
}

TEST_F(NumberedKeysTest, RaiseKeyNumberRaisesOnlyPendingCommandsOfTheFamily) {
  // Every node starts at Number 5 (pending ones) and is raised with 8 for
  // section [Fonts], key Font.
  struct Case {
    const char* name;
    std::string command;
    bool done;
    int32_t start;
    int32_t raised_to;
    int32_t expected;
  };
  const Case cases[] = {
      {"same section and key", "![Fonts]Font=a", 0, 5, 8, 8},
      {"section matched regardless of case", "![FONTS]Font=a", 0, 5, 8, 8},
      {"key differing in case keeps its count", "![Fonts]FONT=a", 0, 5, 8, 5},
      {"other key", "![Fonts]Fonts=a", 0, 5, 8, 5},
      {"other section", "![Other]Font=a", 0, 5, 8, 5},
      {"done command is left alone", "![Fonts]Font=a", 1, 5, 8, 5},
      {"never lowered", "![Fonts]Font=a", 0, 9, 8, 9},
      {"equal number kept", "![Fonts]Font=a", 0, 8, 8, 8},
      {"saturated number", "![Fonts]Font=a", 0, 5, kInt32Max, kInt32Max},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store({c.command});
    ASSERT_EQ(commands_.CommandList.size(), 1u);
    Newest().Acted = c.done;
    Newest().Number = c.start;
    RaiseKeyNumber(commands_, "[Fonts]", "Font", c.raised_to);
    EXPECT_EQ(Newest().Number, c.expected);
  }
}

// All four commands name [Fonts] and Font, so the kind alone keeps them from being raised.
TEST_F(NumberedKeysTest, RaiseKeyNumberTouchesNoOtherKind) {
  Store({"+[Fonts]Font=a", "~[Fonts]Font=a", "~[Fonts]Font", "&[Fonts]Font=a"});
  // Below 8 and not 0, so that both a raise and a reset would show.
  for (CmdNode& node : commands_.CommandList) node.Number = 5;
  RaiseKeyNumber(commands_, "[Fonts]", "Font", 8);
  for (const CmdNode& node : commands_.CommandList) {
    SCOPED_TRACE(static_cast<int>(node.Kind));
    EXPECT_EQ(node.Number, 5);
  }
}

TEST_F(NumberedKeysTest, CountFamilyMemberRaisesEveryPendingCommandOfTheFamily) {
  struct Case {
    const char* name;
    const char* command;
    const char* act_key;
    bool done;
    int32_t start;
    int32_t expected;
  };
  const Case cases[] = {
      {"member with a number", "![Fonts]Font=a", "Font2", 0, 0, 2},
      {"member with a blank before the number", "![Fonts]Font=a", "FONT 7", 0, 0, 7},
      {"family named in another case", "![Fonts]FONT=a", "font3", 0, 0, 3},
      {"the key itself", "![Fonts]Font2=a", "font2", 0, 0, 2},
      {"saturated", "![Fonts]Font=a", "Font99999999999", 0, 0, 2147483646},
      {"never lowered", "![Fonts]Font=a", "Font2", 0, 9, 9},
      {"other family", "![Fonts]Font=a", "Fonts4", 0, 0, 0},
      {"other section", "![Other]Font=a", "Font4", 0, 0, 0},
      {"done command", "![Fonts]Font=a", "Font4", 1, 0, 0},
      {"other kind", "+[Fonts]Font=a", "Font4", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store({c.command});
    Newest().Acted = c.done;
    Newest().Number = c.start;
    CountFamilyMember(commands_, "[FONTS]", c.act_key);
    EXPECT_EQ(Newest().Number, c.expected);
  }
}

TEST_F(NumberedKeysTest, AddKeyNumericActionKeepsTheLineAndRaisesTheFamily) {
  // The chosen command, a pending one of the same family, one of another
  // family and one whose key differs in case.
  Store({"![Fonts]Font=Helv", "![Fonts]Font=Arial", "![Fonts]Size=1", "![Fonts]FONT=x"});
  std::vector<CmdNode*> nodes = NodesInFileOrder();
  ASSERT_EQ(nodes.size(), 4u);
  CmdNode* chosen = nodes[0];
  chosen->Number = 3;
  PlainNumbers numbers(commands_);
  EXPECT_EQ(AddKeyNumericAction(Quiet(), chosen, "Font5 = helv", "Font5", numbers), "Font5 = helv");
  EXPECT_TRUE(chosen->Acted);
  EXPECT_EQ(chosen->Number, 5);
  EXPECT_EQ(nodes[1]->Number, 5);
  EXPECT_FALSE(nodes[1]->Acted);
  EXPECT_EQ(nodes[2]->Number, 0);
  EXPECT_EQ(nodes[3]->Number, 0);
}

TEST_F(NumberedKeysTest, AddKeyNumericActionNeverLowersTheCount) {
  Store({"![Fonts]Font=Helv"});
  Newest().Number = 9;
  PlainNumbers numbers(commands_);
  AddKeyNumericAction(Quiet(), &Newest(), "Font2=Helv", "Font2", numbers);
  EXPECT_EQ(Newest().Number, 9);
  EXPECT_TRUE(Newest().Acted);
}

TEST_F(NumberedKeysTest, AddKeyNumericActionTracesTheLine) {
  Store({"![Fonts]Font=Helv"});
  PlainNumbers numbers(commands_);
  AddKeyNumericAction(Tracing(), &Newest(), "Font2=Helv", "Font2", numbers);
  // Position 0 means that the line itself is traced before anything else, the number included.
  EXPECT_EQ(platform_.console.err.find("Addkeynumeric:Font2=Helv\n"), 0u) << platform_.console.err;
  EXPECT_NE(platform_.console.err.find("GetNum returns : 2\n"), std::string::npos);
}

// A new key follows the highest member read so far, and gaps stay open: with Font1 deleted and
// Font2 kept, Helv becomes Font3. The newest command is numbered first, so after Font1 the later B
// gets Font2 and the earlier A gets Font3. The key is added at the end of the section's first
// occurrence, so a Font5 in a later [Fonts] does not count.
TEST_F(NumberedKeysTest, EditsOfNumberedKeys) {
  // Far too long for int32; the member line must still come out digit for digit while its count
  // saturates.
  const std::string nines(1000, '9');
  struct Case {
    const char* name;
    std::string ini;
    std::string cmd;
    std::string expected;
  };
  const Case cases[] = {
      {"next free number", "[Fonts]\nFont1=Arial\nFont2=Courier\n", "![Fonts]Font=Helv\n",
       "[Fonts]\nFont1=Arial\nFont2=Courier\nFont3=Helv\n"},
      {"value held by a member, case ignored", "[Fonts]\nFont1=Arial\nFont2=helv\n", "![Fonts]Font=Helv\n",
       "[Fonts]\nFont1=Arial\nFont2=helv\n"},
      {"value held by the key without a number", "[Fonts]\nFont=Helv\n", "![Fonts]Font=Helv\n", "[Fonts]\nFont=Helv\n"},
      {"after the highest member", "[Fonts]\nFont7=Arial\n", "![Fonts]Font=Helv\n",
       "[Fonts]\nFont7=Arial\nFont8=Helv\n"},
      {"highest member read after a lower one", "[Fonts]\nFont7=Arial\nFont 2=Times\n", "![Fonts]Font=Helv\n",
       "[Fonts]\nFont7=Arial\nFont 2=Times\nFont8=Helv\n"},
      {"leading zeros", "[Fonts]\nFont007=Arial\n", "![Fonts]Font=Helv\n", "[Fonts]\nFont007=Arial\nFont8=Helv\n"},
      {"other families do not count", "[Fonts]\nFonts9=a\nFont1a=b\nFont2=c\n", "![Fonts]Font=Helv\n",
       "[Fonts]\nFonts9=a\nFont1a=b\nFont2=c\nFont3=Helv\n"},
      {"new section", "[Other]\nx=1\n", "![Fonts]Font=Helv\n", "[Other]\nx=1\n\n[Fonts]\nFont1=Helv\n"},
      {"newest command numbered first", "[Fonts]\nFont1=X\n", "![Fonts]Font=A\n![Fonts]Font=B\n",
       "[Fonts]\nFont1=X\nFont2=B\nFont3=A\n"},
      {"held value done, the other counts on", "[Fonts]\nFont2=Helv\nFont5=Arial\n",
       "![Fonts]Font=Helv\n![Fonts]Font=Times\n", "[Fonts]\nFont2=Helv\nFont5=Arial\nFont6=Times\n"},
      {"members differing in case are one family", "[Fonts]\nFONT4=a\nfont 6=b\n", "![Fonts]Font=c\n",
       "[Fonts]\nFONT4=a\nfont 6=b\nFont7=c\n"},
      {"commands differing in case count apart", "[S]\nFont1=x\n", "![S]Font=a\n![S]FONT=b\n",
       "[S]\nFont1=x\nFONT2=b\nFont2=a\n"},
      {"section named in another case", "[fonts]\nFont1=a\n", "![FONTS]Font=b\n", "[fonts]\nFont1=a\nFont2=b\n"},
      {"counted in its own section only", "[A]\nFont5=a\n[Fonts]\nFont1=b\n", "![Fonts]Font=c\n",
       "[A]\nFont5=a\n\n[Fonts]\nFont1=b\nFont2=c\n"},
      {"added at the first occurrence", "[Fonts]\nFont1=a\n[B]\nb=1\n[Fonts]\nFont5=c\n", "![Fonts]Font=c\n",
       "[Fonts]\nFont1=a\nFont2=c\n\n[B]\nb=1\n\n[Fonts]\nFont5=c\n"},
      {"? changes nothing", "[Fonts]\nFont1=a\n", "?![Fonts]Font=b\n", "[Fonts]\nFont1=a\nFont2=b\n"},
      {"number saturates", "[Fonts]\nFont2147483647=x\n", "![Fonts]Font=Helv\n",
       "[Fonts]\nFont2147483647=x\nFont2147483647=Helv\n"},
      {"written number saturates for a second command", "[Fonts]\nFont99999999999=x\n",
       "![Fonts]Font=A\n![Fonts]Font=B\n", "[Fonts]\nFont99999999999=x\nFont2147483647=B\nFont2147483647=A\n"},
      {"1000-digit member", "[Fonts]\nFont" + nines + "=x\n", "![Fonts]Font=Helv\n",
       "[Fonts]\nFont" + nines + "=x\nFont2147483647=Helv\n"},
      {"delete the family", "[Fonts]\nFont=a\nFont1=b\nFont 2=c\nFONT10=d\nFonts1=e\nFont1a=f\n", "~[Fonts]Font\n",
       "[Fonts]\nFonts1=e\nFont1a=f\n"},
      {"delete members holding a value", "[Fonts]\nFont3=Helv\nFont4=Arial\nFont=HELV\nFontx=Helv\n",
       "~[Fonts]Font=helv\n", "[Fonts]\nFont4=Arial\nFontx=Helv\n"},
      {"delete in another section only", "[A]\nFont1=a\n[Fonts]\nFont1=b\n", "~[A]Font\n", "[A]\n\n[Fonts]\nFont1=b\n"},
      {"delete and add in one run", "[Fonts]\nFont1=old\nFont2=Arial\n", "~[Fonts]Font=old\n![Fonts]Font=Helv\n",
       "[Fonts]\nFont2=Arial\nFont3=Helv\n"},
      {"deleted section counts nothing", "[Other]\nx=1\n[Fonts]\nFont4=Arial\n", "-[Fonts]\n![Fonts]Font=Helv\n",
       "[Other]\nx=1\n\n[Fonts]\nFont1=Helv\n"},
      {"with a plain addition", "[Fonts]\nFont1=Arial\n", "![Fonts]Font=Helv\n+[Fonts]Size=10\n",
       "[Fonts]\nFont1=Arial\nSize=10\nFont2=Helv\n"},
      {"sees the replaced value", "[Fonts]\nFont1=Helv\n", "r[Fonts]Helv=Arial\n![Fonts]Font=Arial\n",
       "[Fonts]\nFont1=Arial\n"},
      {"revives a commented header", ";[Fonts]\nFont1=a\n", "![Fonts]Font=b\n", "[Fonts]\nFont1=a\nFont2=b\n"},
      // A newer command that decides a member line must not hide its number.
      {"member decided by a newer command still counts", "[Fonts]\nFont1=a\nFont2=b\n",
       "![Fonts]Font=Helv\n+[Fonts]Font2=Times\n", "[Fonts]\nFont1=a\nFont2=Times\nFont3=Helv\n"},
      {"member kept by a newer uncomment still counts", "[Fonts]\nFont4=b\n", "![Fonts]Font=Helv\n@[Fonts]Font4\n",
       "[Fonts]\nFont4=b\nFont5=Helv\n"},
      {"member deleted by a newer command does not count", "[Fonts]\nFont1=a\nFont2=b\n",
       "![Fonts]Font=Helv\n-[Fonts]Font2\n", "[Fonts]\nFont1=a\nFont2=Helv\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditOutcome outcome = EditIni(c.ini, c.cmd);
    // The whole file is compared, so a member line that was changed or lost fails as well as a
    // wrong number.
    EXPECT_EQ(outcome.ini, Crlf(c.expected));
  }
}

// Follows one count through an edit: Font12 is traced as family FONT and number 12, and the added
// key becomes Font13.
TEST_F(NumberedKeysTest, EditTracesTheFamilyAndTheNumber) {
  RunOptions options;
  options.Verbose = 9;
  EditOutcome outcome = EditIni("[Fonts]\nFont12=x\n", "![Fonts]Font=y\n", options);
  EXPECT_EQ(outcome.ini, Crlf("[Fonts]\nFont12=x\nFont13=y\n"));
  size_t family = outcome.messages.find("SNum returns :FONT\n");
  ASSERT_NE(family, std::string::npos) << outcome.messages;
  // Searching from the family trace on means that a number traced before it does not satisfy the
  // check.
  EXPECT_NE(outcome.messages.find("GetNum returns : 12\n", family), std::string::npos) << outcome.messages;
}

}  // namespace
}  // namespace prask
