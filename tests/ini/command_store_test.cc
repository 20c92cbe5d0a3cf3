/*
 * Checks the store that parsed commands end in. GetCmdCode turns the first character of a text
 * into a code, AddCommand stores or refuses a command by that code and by which of its parts are
 * empty, and the dump functions print what is held. Commands and replacements are separate lists
 * of one CommandSet with opposite orders: commands newest first, replacements in the order given.
 * Refusals are reported at verbosity 3 and dumps appear at verbosity 9.
 */
#include "src/ini/command_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/fakes.h"
#include "tests/testing/command_dump.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

class StoreTest : public ::testing::Test {
 protected:
  TestPlatform platform_;
};

// The first character alone decides, so +x is still kSet, and an empty text gives kNone. Case
// matters for the letters: r and R are two codes, and S is a command while s is none. The ? is no
// command here either; ParseCmdLine reads it as a mark in front of the command character.
TEST_F(StoreTest, CommandCharacters) {
  struct Row {
    std::string text;
    CmdCode code;
  };
  const std::vector<Row> rows = {
      {"+", CmdCode::kSet},
      {"&", CmdCode::kAddAnyway},
      {"*", CmdCode::kAddAnywayExact},
      {"!", CmdCode::kAddNumbered},
      {"-", CmdCode::kDelete},
      {"_", CmdCode::kDeleteExact},
      {"~", CmdCode::kDeleteNumbered},
      {"#", CmdCode::kComment},
      {"@", CmdCode::kUncomment},
      {"/", CmdCode::kPrependToList},
      {">", CmdCode::kAppendToList},
      {"r", CmdCode::kReplace},
      {"R", CmdCode::kReplaceExact},
      {"<", CmdCode::kRemoveFromList},
      {"S", CmdCode::kCopyToEnvironment},
      {"s", CmdCode::kNone},
      {"", CmdCode::kNone},
      {"?", CmdCode::kNone},
      {" ", CmdCode::kNone},
      {"=", CmdCode::kNone},
      {"[", CmdCode::kNone},
      {";", CmdCode::kNone},
      {"x", CmdCode::kNone},
      {"+x", CmdCode::kSet},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("[" + row.text + "]");
    EXPECT_EQ(GetCmdCode(row.text), row.code);
  }
}

// One AddCommand per row, what the dump shows afterwards, and the messages.
TEST_F(StoreTest, AddCommandStoresOrDropsByCode) {
  struct Row {
    CmdCode code;
    bool do_allways;
    std::string section, key, value;
    // Empty if the command was refused. The number is not fixed by CmdCode alone: kDelete shows as
    // 0 without a key, as 1 with a key only and as 2 with key and value.
    std::vector<std::string> dumped;
    std::string messages;
  };
  // The key is checked before the value, so kAddAnyway with both empty reports the missing key
  // only. kSet and kAddNumbered need a key but take an empty value. kDeleteNumbered goes by the
  // value and accepts an empty key: without a value it shows as 4, with the value v as 3.
  const std::vector<Row> rows = {
      {CmdCode::kSet, 1, "[a]", "k", "v", {"17 DoAllways|[a]|k|v"}, ""},
      {CmdCode::kSet, 0, "[a]", "k", "", {"17 DoNotAllways|[a]|k|"}, ""},
      {CmdCode::kSet, 1, "[sec]", "", "v", {}, "Ignoring CMD ADD, Section :[sec]\nNo key-name to ADD....\n"},
      {CmdCode::kAddNumbered, 1, "[a]", "font", "", {"16 DoAllways|[a]|font|"}, ""},
      {CmdCode::kAddNumbered, 1, "[sec]", "", "", {}, "Ignoring CMD ADN, Section :[sec]\nNo key-name to ADD....\n"},
      {CmdCode::kAddAnyway, 1, "[a]", "k", "v", {"18 DoAllways|[a]|k|v"}, ""},
      {CmdCode::kAddAnyway, 1, "[sec]", "key", "", {}, "Ignoring CMD ADS, Section :[sec]\nNo value-name to ADS....\n"},
      {CmdCode::kAddAnyway, 1, "[sec]", "", "v", {}, "Ignoring CMD ADS, Section :[sec]\nNo key-name to ADS....\n"},
      {CmdCode::kAddAnyway, 1, "[sec]", "", "", {}, "Ignoring CMD ADS, Section :[sec]\nNo key-name to ADS....\n"},
      {CmdCode::kAddAnywayExact, 0, "[a]", "k", "v", {"19 DoNotAllways|[a]|k|v"}, ""},
      {CmdCode::kAddAnywayExact, 1, "[s]", "k", "", {}, "Ignoring CMD ADU, Section :[s]\nNo value-name to ADU....\n"},
      {CmdCode::kAddAnywayExact, 1, "[s]", "", "v", {}, "Ignoring CMD ADU, Section :[s]\nNo key-name to ADU....\n"},
      {CmdCode::kDeleteExact, 1, "[a]", "k", "v", {"5 DoAllways|[a]|k|v"}, ""},
      {CmdCode::kDeleteExact, 1, "[s]", "k", "", {}, "Ignoring CMD DEU, Section :[s]\nNo value to DEU....\n"},
      {CmdCode::kDeleteExact, 1, "[s]", "", "v", {}, "Ignoring CMD DEU, Section :[s]\nNo key-name to DEU....\n"},
      {CmdCode::kRemoveFromList, 1, "[a]", "k", "v", {"14 DoAllways|[a]|k|v"}, ""},
      {CmdCode::kRemoveFromList, 1, "[s]", "k", "", {}, "Ignoring CMD SKY, Section :[s]\nNo value to SKY....\n"},
      {CmdCode::kRemoveFromList, 1, "[s]", "", "v", {}, "Ignoring CMD SKY, Section :[s]\nNo key-name to SKY....\n"},
      {CmdCode::kCopyToEnvironment, 1, "[a]", "k", "VAR", {"15 DoAllways|[a]|k|VAR"}, ""},
      {CmdCode::kCopyToEnvironment, 1, "[s]", "k", "", {}, "Ignoring CMD SETE, Section :[s]\nNo value to SETE....\n"},
      {CmdCode::kCopyToEnvironment,
       1,
       "[s]",
       "",
       "v",
       {},
       "Ignoring CMD SETE, Section :[s]\nNo key-name to SETE....\n"},
      {CmdCode::kPrependToList, 1, "[a]", "k", "v", {"13 DoAllways|[a]|k|v"}, ""},
      {CmdCode::kPrependToList, 1, "[s]", "k", "", {}, "Ignoring CMD MKF, Section :[s]\nNo value to MKF....\n"},
      {CmdCode::kPrependToList, 1, "[s]", "", "v", {}, "Ignoring CMD MKF, Section :[s]\nNo key-name to MKF....\n"},
      {CmdCode::kAppendToList, 1, "[a]", "k", "v", {"12 DoAllways|[a]|k|v"}, ""},
      {CmdCode::kAppendToList, 1, "[s]", "k", "", {}, "Ignoring CMD MKY, Section :[s]\nNo value to MKY....\n"},
      {CmdCode::kAppendToList, 1, "[s]", "", "v", {}, "Ignoring CMD MKY, Section :[s]\nNo key-name to MKY....\n"},
      // Delete, comment and uncomment need nothing; an empty key selects the
      // section form even with a value. OverwriteExisting is kept for every kind.
      {CmdCode::kDelete, 1, "[sec]", "", "v", {"0 DoAllways|[sec]||v"}, ""},
      {CmdCode::kDelete, 1, "[sec]", "k", "", {"1 DoAllways|[sec]|k|"}, ""},
      {CmdCode::kDelete, 0, "[sec]", "k", "v", {"2 DoNotAllways|[sec]|k|v"}, ""},
      {CmdCode::kDeleteNumbered, 1, "[sec]", "", "", {"4 DoAllways|[sec]||"}, ""},
      {CmdCode::kDeleteNumbered, 1, "[sec]", "", "v", {"3 DoAllways|[sec]||v"}, ""},
      {CmdCode::kDeleteNumbered, 1, "[sec]", "k", "v", {"3 DoAllways|[sec]|k|v"}, ""},
      {CmdCode::kComment, 1, "[sec]", "", "v", {"6 DoAllways|[sec]||v"}, ""},
      {CmdCode::kComment, 1, "[sec]", "k", "", {"7 DoAllways|[sec]|k|"}, ""},
      {CmdCode::kComment, 1, "[sec]", "k", "v", {"8 DoAllways|[sec]|k|v"}, ""},
      {CmdCode::kUncomment, 1, "[sec]", "", "", {"9 DoAllways|[sec]||"}, ""},
      {CmdCode::kUncomment, 1, "[sec]", "k", "", {"10 DoAllways|[sec]|k|"}, ""},
      {CmdCode::kUncomment, 1, "[sec]", "k", "v", {"11 DoAllways|[sec]|k|v"}, ""},
      // The section is never checked.
      {CmdCode::kSet, 1, "", "k", "v", {"17 DoAllways||k|v"}, ""},
      {CmdCode::kSet, 1, "key=value", "", "", {}, "Ignoring CMD ADD, Section :key=value\nNo key-name to ADD....\n"},
      // No command: nothing stored, nothing said.
      {CmdCode::kNone, 1, "[a]", "k", "v", {}, ""},
      {CmdCode::kNone, 1, "", "", "", {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(row.code)) + " " + row.section + "|" + row.key + "|" + row.value);
    // A new set for each row, so the dump holds at most the one command just added.
    CommandSet commands;
    platform_.console.err.clear();
    AddCommand(LogAt(3), row.code, row.do_allways, row.section, row.key, row.value, &commands);
    EXPECT_EQ(platform_.console.err, row.messages);
    EXPECT_EQ(DumpedCommands(platform_.console, commands), row.dumped);
    // None of these codes is a replacement, so the second list must stay untouched.
    EXPECT_TRUE(commands.ReplaceList.empty());
  }
}

// Both commands lack a part they need. Verbosity changes only whether the refusal is reported; the
// set stays empty at level 2 as it does at level 3.
TEST_F(StoreTest, DroppedCommandIsSilentBelowVerbosityThree) {
  CommandSet commands;
  AddCommand(LogAt(2), CmdCode::kSet, 1, "[sec]", "", "", &commands);
  AddCommand(LogAt(2), CmdCode::kAddAnyway, 1, "[sec]", "k", "", &commands);
  EXPECT_EQ(platform_.console.err, "");
  EXPECT_TRUE(commands.empty());
}

// Each command goes to the front of the list, so adding x, y and Font in turn gives Font, y, x.
// Additions are written in list order, which is why the newest key of a section comes out first.
TEST_F(StoreTest, NewestCommandComesFirstAndFieldsStartClear) {
  CommandSet commands;
  AddCommand(LogAt(0), CmdCode::kSet, 1, "[a]", "x", "1", &commands);
  AddCommand(LogAt(0), CmdCode::kDelete, 1, "[a]", "y", "", &commands);
  AddCommand(LogAt(0), CmdCode::kAddNumbered, 0, "[f]", "Font", "Helv", &commands);
  EXPECT_EQ(DumpedCommands(platform_.console, commands),
            (std::vector<std::string>{"16 DoNotAllways|[f]|Font|Helv", "1 DoAllways|[a]|y|", "17 DoAllways|[a]|x|1"}));
  // Acted has to start as false: FlushSection passes over a node that is already marked, so an
  // addition stored with the mark set would not be written.
  for (const CmdNode& node : commands.CommandList) {
    SCOPED_TRACE(node.Key);
    EXPECT_FALSE(node.Acted);
    EXPECT_EQ(node.Number, 0);
  }
}

// Labels count from 1 in list order, so the command added last is number 1. Section and value are
// printed as they are: the blank in [x y] and the = in a=b stay.
TEST_F(StoreTest, DumpListsEveryNodeWithNumberedLabels) {
  CommandSet commands;
  AddCommand(LogAt(0), CmdCode::kSet, 1, "[miracle]", "font", "Helv", &commands);
  AddCommand(LogAt(0), CmdCode::kComment, 0, "[x y]", "k", "a=b", &commands);
  platform_.console.err.clear();
  DumpCommands(LogAt(9), commands);
  EXPECT_EQ(platform_.console.err,
            "-----BEGIN OF DUMP OF COMMANDS---------------\n"
            "Command-CMD  1 : 8 DoNotAllways\n"
            "Command-CMD  1 : [x y]\n"
            "Command-CMD  1 : k\n"
            "Command-CMD  1 : a=b\n"
            "Command-CMD  2 : 17 DoAllways\n"
            "Command-CMD  2 : [miracle]\n"
            "Command-CMD  2 : font\n"
            "Command-CMD  2 : Helv\n"
            "-----END OF DUMP OF COMMANDS---------------\n");
  platform_.console.err.clear();
  // One level below the threshold neither dump prints, not even its first and last line.
  DumpCommands(LogAt(8), commands);
  DumpReplaces(LogAt(8), commands);
  EXPECT_EQ(platform_.console.err, "");
}

// The order is the reverse of that for commands: the first replacement added is also number 1 in
// the dump. Match Case follows from kReplaceExact and not from the third argument, which is 0 in
// the second call and does not show in the dump.
TEST_F(StoreTest, ReplacementsKeepFileOrderAndDoNotTouchCommands) {
  CommandSet commands;
  AddCommand(LogAt(3), CmdCode::kReplace, 1, "[]", "Helv", "Arial", &commands);
  AddCommand(LogAt(3), CmdCode::kReplaceExact, 0, "[fonts]", "Helv", "Arial", &commands);
  // Accepted with empty key and value and without a message, even at level 3, where kSet with an
  // empty key would be refused and reported.
  AddCommand(LogAt(3), CmdCode::kReplace, 1, "[x]", "", "", &commands);
  EXPECT_EQ(platform_.console.err, "");
  EXPECT_TRUE(commands.CommandList.empty());
  platform_.console.err.clear();
  DumpReplaces(LogAt(9), commands);
  EXPECT_EQ(platform_.console.err,
            "-----BEGIN OF DUMP OF REPLACES---------------\n"
            "Replace-CMD  1 : 1 DoNot Match Case\n"
            "Replace-CMD  1 : []\n"
            "Replace-CMD  1 : Helv\n"
            "Replace-CMD  1 : Arial\n"
            "Replace-CMD  2 : 2 Match Case\n"
            "Replace-CMD  2 : [fonts]\n"
            "Replace-CMD  2 : Helv\n"
            "Replace-CMD  2 : Arial\n"
            "Replace-CMD  3 : 3 DoNot Match Case\n"
            "Replace-CMD  3 : [x]\n"
            "Replace-CMD  3 : \n"
            "Replace-CMD  3 : \n"
            "-----END OF DUMP OF REPLACES---------------\n");
}

// An empty list still prints its first and last line, so the output tells an empty list from a
// dump that was not asked for.
TEST_F(StoreTest, EmptyStoresDumpHeaderAndFooterOnly) {
  DumpCommands(LogAt(9), CommandSet());
  DumpReplaces(LogAt(9), CommandSet());
  EXPECT_EQ(platform_.console.err,
            "-----BEGIN OF DUMP OF COMMANDS---------------\n"
            "-----END OF DUMP OF COMMANDS---------------\n"
            "-----BEGIN OF DUMP OF REPLACES---------------\n"
            "-----END OF DUMP OF REPLACES---------------\n");
}

}  // namespace
}  // namespace prask
