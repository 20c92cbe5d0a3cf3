/*
 * Runs condition lines through EvalCondition and checks three results: whether the condition
 * holds, what it writes to the error console, and where it leaves the position. That position
 * matters because a one-line prefix such as IFEXISTFILE is followed by the command it guards. The
 * fixture supplies a fake environment, a scratch folder and a fake group directory. Four tests
 * pass tables of rows to Check; the tests for message levels and for membership have loops of
 * their own, as they compare other things.
 */
#include "src/conditions/evaluate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "src/base/text.h"
#include "tests/testing/fake_groups.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

struct Row {
  std::string line;
  bool holds;
  // Takes the $D and $U placeholders too, and is compared as a whole, so an empty string demands
  // silence.
  std::string messages;  // at verbosity 9, membership traces aside
  std::string rest;      // the line from the position written back
};

class EvalTest : public ::testing::Test {
 protected:
  EvalTest() {
    // USER and LOWER differ from the operands in case, EMPTY is set but has no value, and OFFICE
    // needs a quoted operand to match.
    platform_.env.entries() = {
        {"USER", "Fred"}, {"LOWER", "fred"}, {"TEMP", "/tmp/x"}, {"EMPTY", ""}, {"OFFICE", "New York"}};
    ::mkdir(dir_.File("Data").c_str(), 0755);
    dir_.Write("Data/x.ini", "");
    // Mixed case on disk, so a path spelled in another case has to be matched without regard to
    // case.
    dir_.Write("MiXeD.TxT", "");
    ::mkdir(dir_.File("dir with blank").c_str(), 0755);
    dir_.Write("dir with blank/x.ini", "");
    // Both groups hold ID 0x501, which the next line names FRED.
    groups_.groups = {{"STAFF", 0x1000, {0x501}}, {"Domain Users", 0x1001, {0x501}}};
    groups_.names = {{0x501, "FRED"}};
  }

  // $D in a line stands for the scratch folder, $U for it upper-cased.
  std::string Place(const std::string& text) {
    // $U is needed because the IF EXIST and IF NEXIST messages show the path in upper case,
    // whatever the line had.
    return ReplaceAll(ReplaceAll(text, "$D", dir_.path()), "$U", UpperCase(dir_.path()));
  }

  // Every row starts at position 0 with an empty console, so rows do not depend on each other.
  void Check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      std::string line = Place(row.line);
      SCOPED_TRACE(line);
      platform_.console.err.clear();
      size_t pos = 0;
      EXPECT_EQ(EvalCondition(LogAt(9), line, &pos), row.holds);
      EXPECT_EQ(platform_.console.err, Place(row.messages));
      // substr throws when the position is past the end, so the test stops here first.
      ASSERT_LE(pos, line.size());
      EXPECT_EQ(line.substr(pos), row.rest);
    }
  }

  TestPlatform platform_;
  ScratchDir dir_;
  FakeGroupDirectory groups_;
  // Declared last, so it is destroyed first, while the groups_ it points to still exists.
  ScopedPlatform groups_scope_{WithGroups(&groups_)};
};

TEST_F(EvalTest, IfEnvironmentConditions) {
  // Comparison ignores case and takes a single word, so SMITH is left over in the row with tabs.
  // An unset variable compares as empty. An unknown operator makes the condition false but still
  // consumes its operand. IF EXIST ENV counts a variable that is set but empty as not existing.
  const std::vector<Row> rows = {
      {"if env user = FRED", true, "", ""},
      {"IF ENV USER = fred", true, "", ""},
      {"IF ENV LOWER = FRED", true, "", ""},
      {"IF ENV NOSUCH = FRED", false, "", ""},
      {"IF ENV NOSUCH =", true, "", ""},  // an unset variable is empty
      {"IF ENV USER =", false, "", ""},
      {"IF ENV USER != FRED", false, "", ""},
      {"IF ENV NOSUCH != FRED", true, "", ""},
      {"IF ENV USER == fred", true, "", ""},
      {"IF ENV USER <> FRED", false, "", ""},
      {"IF ENV NOSUCH <> FRED", true, "", ""},
      {"IF\tENV  USER\t=  FRED   SMITH", true, "", "SMITH"},  // one word is compared
      {"IF ENV USER =~ FRED", false, "Unknown ENV operator : =~\n", ""},
      {"IF ENV USER eq FRED", false, "Unknown ENV operator : eq\n", ""},
      {"IF ENV USER", false, "Unknown ENV operator : \n", ""},
      {"IF EXIST ENV TEMP", true, "Environment var exists : TEMP\n", ""},
      {"IF EXIST ENV temp", true, "Environment var exists : TEMP\n", ""},
      {"IF EXIST ENV EMPTY", false, "Environment var not exists : EMPTY\n", ""},
      {"IF EXIST ENV NOSUCH", false, "Environment var not exists : NOSUCH\n", ""},
      {"IF NEXIST ENV EMPTY", true, "Environment var not exists : EMPTY\n", ""},
      {"IF NEXIST ENV temp", false, "Environment var exists : TEMP\n", ""},
      {"IF EXIST FOO x y", false, "Unknown EXIST - Value : FOO\n", "y"},
      {"IF NEXIST foo x", false, "Unknown NEXIST - Value : FOO\n", ""},
      {"IF EXIST", false, "Unknown EXIST - Value : \n", ""},
      {"IF VIDEO VGA", false, "IF VIDEO only supported with DOS\n", "VGA"},
      {"IF MONITOR COLOR", false, "IF VIDEO only supported with DOS\n", "COLOR"},
      {"IF NOT EXIST FILE X", false, "---NOT IMPLEMENTED---IFNOT\n", "EXIST FILE X"},
      {"IF", false, "---NOT IMPLEMENTED---IF\n", ""},
      {"IF ENVX USER = FRED", false, "---NOT IMPLEMENTED---IFENVX\n", "USER = FRED"},
  };
  Check(rows);
}

TEST_F(EvalTest, IfFileConditions) {
  // FILE and DIR both accept any entry, and * and ? do not match as wildcards. NEXIST turns the
  // result round but not the message, which reports what was found on disk. Without a path nothing
  // exists, so NEXIST holds.
  const std::vector<Row> rows = {
      {"IF EXIST FILE $D/Data/x.ini", true, "File exists : $U/DATA/X.INI\n", ""},
      {"if exist file $D/data/X.INI", true, "File exists : $U/DATA/X.INI\n", ""},
      {"IF EXIST FILE $D/nothing", false, "File not exists : $U/NOTHING\n", ""},
      {"IF NEXIST FILE $D/nothing", true, "File not exists : $U/NOTHING\n", ""},
      {"IF NEXIST FILE $D/Data/x.ini", false, "File exists : $U/DATA/X.INI\n", ""},
      {"IF EXIST DIR $D/Data/x.ini", true, "Directory exists : $U/DATA/X.INI\n", ""},  // any kind of entry
      {"IF EXIST DIR $D/Data", true, "Directory exists : $U/DATA\n", ""},
      {"IF EXIST FILE $D/Data", true, "File exists : $U/DATA\n", ""},
      {"IF NEXIST DIR $D/none", true, "Directory not exists : $U/NONE\n", ""},
      {"IF NEXIST DIR $D", false, "Directory exists : $U\n", ""},
      {"IF EXIST FILE $D/Data/*.ini", false, "File not exists : $U/DATA/*.INI\n", ""},
      {"IF NEXIST FILE $D/Data/?.ini", true, "File not exists : $U/DATA/?.INI\n", ""},
      {"IF EXIST FILE", false, "File not exists : \n", ""},
      {"IF NEXIST FILE", true, "File not exists : \n", ""},
  };
  Check(rows);
}

TEST_F(EvalTest, OneLinePrefixesLeaveThePositionAtTheCommand) {
  // These forms print nothing even at verbosity 9, unless the first word is unknown; then that
  // word alone is consumed. IFENV has no operator: in "IFENV USER fredx x" the value is fredx and
  // x is the command. IFEXISTENV holds for a variable that is set but empty, unlike IF EXIST ENV.
  const std::vector<Row> rows = {
      {"IFEXISTFILE $D/MiXeD.TxT +[a]b=c", true, "", "+[a]b=c"},
      {"IFEXISTFILE $D/MIXED.TXT \t  +[a]b=c  ", true, "", "+[a]b=c  "},
      {"IFEXISTFILE $D/none +[a]b=c", false, "", "+[a]b=c"},
      {"ifexistfile $D/Data", true, "", ""},
      {"IFEXISTFILE", false, "", ""},
      {"IFNEXISTFILE *.INI x", true, "", "x"},
      {"IFNEXISTFILE $D/MiXeD.TxT x", false, "", "x"},
      {"IFNEXISTFILE", true, "", ""},
      {"IFEXISTENV TEMP +[a]b=%", true, "", "+[a]b=%"},
      {"IFEXISTENV EMPTY +x", true, "", "+x"},  // set, if empty
      {"IFEXISTENV NOSUCH +x", false, "", "+x"},
      {"IFNEXISTENV NOSUCH +x", true, "", "+x"},
      {"IFNEXISTENV EMPTY", false, "", ""},
      {"ifenv USER fred x", true, "", "x"},
      {"IFENV LOWER FRED x", true, "", "x"},
      {"IFENV USER fredx x", false, "", "x"},
      {"IFNENV USER fredx x", true, "", "x"},
      {"IFNENV USER FRED x", false, "", "x"},
      {"IFENV NOSUCH", true, "", ""},
      {"IFENV NOSUCH x +[a]b=c", false, "", "+[a]b=c"},
      {"IFNENV NOSUCH x +y", true, "", "+y"},
      {"IFENV\tUSER\tFred\t\t+[a]b=c", true, "", "+[a]b=c"},
      {"IFWHAT a b", false, "Unknown IF-Token :IFWHAT\n", "a b"},
      {"ifwhat", false, "Unknown IF-Token :IFWHAT\n", ""},
      {"+[a]b=c", false, "Unknown IF-Token :+[A]B=C\n", ""},
  };
  Check(rows);
}

TEST_F(EvalTest, QuotedOperandsHoldBlanks) {
  // Quotes decide where the operand ends and the command begins. An unclosed quote takes the
  // command into the path, so the file is not found and the rest is empty; with no command after
  // it, the same path is found. In the IFENV EMPTY row the quoted empty word is the value, which
  // keeps x as the command.
  const std::vector<Row> rows = {
      {"IFEXISTFILE \"$D/dir with blank/x.ini\" +[a]b=c", true, "", "+[a]b=c"},
      {"IFEXISTFILE \"$D/DIR WITH BLANK/X.INI\"\t+[a]b=c", true, "", "+[a]b=c"},
      {"IFNEXISTFILE \"$D/dir with blank/none.ini\" x", true, "", "x"},
      // Without quotes the path ends at the first blank.
      {"IFEXISTFILE $D/dir with blank/x.ini +[a]b=c", false, "", "with blank/x.ini +[a]b=c"},
      // A quote never closed: the rest of the line is the path, and no command is left.
      {"IFEXISTFILE \"$D/dir with blank/x.ini +[a]b=c", false, "", ""},
      {"IFEXISTFILE \"$D/dir with blank/x.ini", true, "", ""},
      {"IF EXIST FILE \"$D/dir with blank/x.ini\"", true, "File exists : $U/DIR WITH BLANK/X.INI\n", ""},
      {"IF NEXIST DIR \"$D/dir with blank\" x", false, "Directory exists : $U/DIR WITH BLANK\n", "x"},
      {"IF ENV OFFICE = \"new york\"", true, "", ""},
      {"IF ENV \"office\" <> \"New York\"", false, "", ""},
      {"IF ENV OFFICE = New York", false, "", "York"},
      {"IFENV OFFICE \"NEW YORK\" +[a]b=c", true, "", "+[a]b=c"},
      {"IFNENV OFFICE \"NEW YORK\" +[a]b=c", false, "", "+[a]b=c"},
      {"IFENV OFFICE New York +[a]b=c", false, "", "York +[a]b=c"},
      {"IFENV EMPTY \"\" x", true, "", "x"},
      {"IFEXISTENV \"Office\" x", true, "", "x"},
  };
  Check(rows);
}

TEST_F(EvalTest, MessagesFollowTheirLevels) {
  struct LevelRow {
    std::string line;
    int verbosity;
    bool shown;
  };
  // Each line is run at the lowest verbosity that shows its message and at one below: 3 and 2 for
  // unknown words and VIDEO, 1 and 0 for what is not implemented, 9 and 8 for the existence
  // reports.
  const std::vector<LevelRow> rows = {
      {"IF VIDEO VGA", 3, true},    {"IF VIDEO VGA", 2, false},     {"IF NOT X", 1, true},
      {"IF NOT X", 0, false},       {"IF EXIST FOO", 3, true},      {"IF EXIST FOO", 2, false},
      {"IF ENV A ~ B", 3, true},    {"IF ENV A ~ B", 2, false},     {"IFWHAT", 3, true},
      {"IFWHAT", 2, false},         {"IF EXIST ENV TEMP", 9, true}, {"IF EXIST ENV TEMP", 8, false},
      {"IF EXIST FILE /", 9, true}, {"IF EXIST FILE /", 8, false},
  };
  for (const LevelRow& row : rows) {
    SCOPED_TRACE(row.line + " at " + std::to_string(row.verbosity));
    platform_.console.err.clear();
    size_t pos = 0;
    EvalCondition(LogAt(row.verbosity), row.line, &pos);
    // Checks just whether something was printed; the text itself appears if the test fails.
    EXPECT_EQ(!platform_.console.err.empty(), row.shown) << platform_.console.err;
  }
}

TEST_F(EvalTest, MembershipConditionsAskForTheGroup) {
  struct MemberRow {
    std::string line;
    bool holds;
    // IF MEMBER shows the group in upper case, IFMEMBER and IFNMEMBER as it was typed. "found"
    // refers to the condition and not to its outcome: it also appears for OTHER, where membership
    // fails.
    std::string first_message;  // at verbosity 9
    // In upper case for every form, whatever the spelling in the line.
    std::string searched;       // the name the directory was asked for
    std::string rest;
  };
  // The word after IF MEMBER is skipped unchecked, so xx serves as well as OF. Without quotes,
  // Domain Users asks for the group DOMAIN and leaves Users at the start of the rest.
  const std::vector<MemberRow> rows = {
      {"IF MEMBER OF staff", true, "IF MEMBER OF found : STAFF", "STAFF", ""},
      {"if member xx Staff", true, "IF MEMBER OF found : STAFF", "STAFF", ""},
      {"IF MEMBER OF other", false, "IF MEMBER OF found : OTHER", "OTHER", ""},
      {"IFMEMBER staff +[a]b=c", true, "IFMEMBER found : staff", "STAFF", "+[a]b=c"},
      {"IFMEMBER other +[a]b=c", false, "IFMEMBER found : other", "OTHER", "+[a]b=c"},
      {"IFNMEMBER sTaFf x", false, "IFNMEMBER found : sTaFf", "STAFF", "x"},
      {"IFNMEMBER other x", true, "IFNMEMBER found : other", "OTHER", "x"},
      {"IF MEMBER OF \"Domain Users\"", true, "IF MEMBER OF found : DOMAIN USERS", "DOMAIN USERS", ""},
      {"IFMEMBER \"domain users\" +[a]b=c", true, "IFMEMBER found : domain users", "DOMAIN USERS", "+[a]b=c"},
      {"IFNMEMBER \"Domain Users\"\tx", false, "IFNMEMBER found : Domain Users", "DOMAIN USERS", "x"},
      {"IFMEMBER Domain Users +[a]b=c", false, "IFMEMBER found : Domain", "DOMAIN", "Users +[a]b=c"},
  };
  for (const MemberRow& row : rows) {
    SCOPED_TRACE(row.line);
    platform_.console.err.clear();
    // The fake adds each search to this list, so it is emptied for the comparison with a single
    // name below.
    groups_.searched.clear();
    size_t pos = 0;
    EXPECT_EQ(EvalCondition(LogAt(9), row.line, &pos), row.holds);
    EXPECT_EQ(row.line.substr(pos), row.rest);
    std::string err = platform_.console.err;
    // Further lines may follow at this verbosity, so the text is cut at the first line break.
    EXPECT_EQ(err.substr(0, err.find('\n')), row.first_message);
    // One condition must ask the directory exactly once; a repeated search would make the list
    // longer.
    EXPECT_EQ(groups_.searched, std::vector<std::string>{row.searched});
  }
}

}  // namespace
}  // namespace prask
