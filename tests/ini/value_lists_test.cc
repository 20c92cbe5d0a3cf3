/*
 * Checks the commands that edit a list inside a key's value: > appends an element, / puts one in
 * front and < takes one out. FindListValue comes first, as its limits show up again in the results
 * of the actions. Each action is then called directly with a command node, a key line and that
 * line's value, and returns the line to write. Whole edits through EditIni show how these commands
 * share lines with others and what happens when the key is missing.
 */
#include "src/ini/value_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "src/ini/command_store.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"
#include "tests/testing/ini_edit.h"

namespace prask {
namespace {

// A key line as the normal form hands it to the actions.
KeyLine Plain(std::string_view text) { return KeyLine{text, {}, false}; }

class ValueListsTest : public ::testing::Test {
 protected:
  // Sets only these four fields; the test of the remove action counts on Acted being false in a
  // fresh node.
  static CmdNode Command(CmdKind kind, const std::string& key, const std::string& value) {
    CmdNode node;
    node.Kind = kind;
    node.Section = "[S]";
    node.Key = key;
    node.Value = value;
    return node;
  }

  TestPlatform platform_;
};

// Commas and blanks part elements and a semicolon does not, so C:\DOS;C:\WIN counts as one element
// and C:\DOS alone is not found in it.
TEST_F(ValueListsTest, FindListValueFindsWholeElementsOnly) {
  struct Case {
    const char* list;
    const char* element;
    // Counts from 1, so that 0 can mean not found: in AB,CD,EF the element CD starts at 4.
    size_t position;
  };
  // In XAB,B the result is 5, since the B at 3 sits inside a longer element. In A,AB,AB it is 6
  // and not 3, because the leading A matches the start of AB and the element right behind it is
  // passed over.
  const Case cases[] = {
      // An element at the first, a middle and the last place.
      {"X,Y,Z", "X", 1},
      {"X,Y,Z", "Y", 3},
      {"X,Y,Z", "Z", 5},
      {"AB,CD,EF", "CD", 4},
      {"A.EXE B.EXE C.EXE", "B.EXE", 7},
      {"A.EXE B.EXE", "B.EXE", 7},
      {"X,", "X", 1},
      {"X", "X", 1},
      // Not whole elements.
      {"AB", "A", 0},
      {"A", "AB", 0},
      {"ABC,AB", "AB", 5},
      {"XAB,B", "B", 5},
      // An element right after one that matches a leading part is not seen;
      // the next one is.
      {"A,AB", "AB", 0},
      {"A,AB,AB", "AB", 6},
      // Two separators in a row hide the element after them.
      {"X, Y", "Y", 0},
      {"X,,Y", "Y", 0},
      {"X  Y", "Y", 0},
      // Neither is an element right after a separator in the first place.
      {",X", "X", 0},
      {" X", "X", 0},
      // A semicolon is no separator; a comma inside the element is text.
      {"C:\\DOS;C:\\WIN", ";C:\\WIN", 0},
      {"C:\\DOS;C:\\WIN", "C:\\DOS", 0},
      {"A,B", "A,B", 1},
      {",Z", ",Z", 1},
      // Empty texts.
      {"", "X", 0},
      {"X,Y", "", 0},
      {"X,", "", 0},
      {"", "", 0},
      // The comparison is exact; callers upper-case both sides.
      {"x,Y", "X", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.element);
    EXPECT_EQ(FindListValue(c.list, c.element), c.position);
  }
}

// The value brings its separator in front. A leading comma is left off for the search, which
// ignores case, so ,Z finds the z in x,y,z and the line stays as it was. A leading blank or
// semicolon remains part of the text looked for, and such a value is appended even when the
// element is there.
TEST_F(ValueListsTest, MergeKeyAppendsUnlessTheElementIsThere) {
  struct Case {
    const char* line;
    // The value without the blanks around the = sign, while the result keeps those of the whole
    // line.
    const char* act_val;
    const char* value;
    const char* written;
  };
  // Empty lists differ by separator: ,z gets a blank put in before the comma, while ;C:\WIN
  // follows the = sign directly. In A,AB the element AB is hidden from the search, so it is
  // appended a second time.
  const Case cases[] = {
      {"drivers=x,y", "x,y", ",z", "drivers=x,y,z"},
      {"drivers=x,y,z", "x,y,z", ",z", "drivers=x,y,z"},
      {"drivers=x,y,z", "x,y,z", ",Z", "drivers=x,y,z"},
      {"drivers=x,y", "x,y", ",X", "drivers=x,y"},
      {"drivers=", "", ",z", "drivers= ,z"},
      {"load=a.exe", "a.exe", " b.exe", "load=a.exe b.exe"},
      // The text looked for keeps its leading blank, so it is never found.
      {"load=a.exe b.exe", "a.exe b.exe", " b.exe", "load=a.exe b.exe b.exe"},
      {"path=C:\\DOS", "C:\\DOS", ";C:\\WIN", "path=C:\\DOS;C:\\WIN"},
      {"path=C:\\DOS;C:\\WIN", "C:\\DOS;C:\\WIN", ";C:\\WIN", "path=C:\\DOS;C:\\WIN;C:\\WIN"},
      {"path=", "", ";C:\\WIN", "path=;C:\\WIN"},
      {"drivers=A,AB", "A,AB", ",AB", "drivers=A,AB,AB"},
      // The old line is kept whole, its own key and blanks included.
      {"  Drivers = x", "x", ",y", "  Drivers = x,y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " with " + c.value);
    CmdNode node = Command(CmdKind::AppendToList, "drivers", c.value);
    EXPECT_EQ(AppendToListAction(LogAt(0), &node, Plain(c.line), c.act_val), c.written);
    // Set even when the line comes back unchanged; in the edits below, an append that finds its
    // element in place adds no second key line.
    EXPECT_TRUE(node.Acted);
  }
}

// The value brings its separator at the end, and a trailing comma is left off for the search. If
// the element is there, the old line comes back untouched, its own key spelling included.
// Otherwise the line is rebuilt from the command's key, the value and whatever followed the first
// = sign.
TEST_F(ValueListsTest, MergeFKeyPutsTheValueInFront) {
  struct Case {
    const char* line;
    const char* act_val;
    const char* key;
    const char* value;
    const char* written;
  };
  // For "path = C:\DOS" the blank before the = sign goes with the old key, but the one after it
  // belongs to the rest of the line and ends up behind the inserted text. An empty list drops the
  // trailing comma, giving drivers=z, but keeps a trailing semicolon.
  const Case cases[] = {
      {"drivers=x,y", "x,y", "Drivers", "z,", "Drivers=z,x,y"},
      {"drivers=z,x,y", "z,x,y", "Drivers", "z,", "drivers=z,x,y"},
      {"drivers=x,Z", "x,Z", "drivers", "z,", "drivers=x,Z"},
      {"drivers=", "", "drivers", "z,", "drivers=z"},
      {"path = C:\\DOS", "C:\\DOS", "path", "C:\\NEW;", "path=C:\\NEW; C:\\DOS"},
      {"path=", "", "path", "C:\\NEW;", "path=C:\\NEW;"},
      // Everything after the line's first "=" follows, later "=" included.
      {"opt=a=b", "a=b", "opt", "c ", "opt=c a=b"},
      // A line without "=" has nothing after it.
      {"drivers", "", "drivers", "z", "drivers=z"},
      {"drivers", "", "drivers", "z,", "drivers=z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " with " + c.value);
    CmdNode node = Command(CmdKind::PrependToList, c.key, c.value);
    EXPECT_EQ(PrependToListAction(LogAt(0), &node, Plain(c.line), c.act_val), c.written);
    EXPECT_TRUE(node.Acted);
  }
}

// Here the value is the bare element, matched in any case. No comma is taken off it, so "x," finds
// nothing in x,y.
TEST_F(ValueListsTest, StripKeyRemovesTheFirstOccurrenceAndOneSeparator) {
  struct Case {
    const char* act_val;
    const char* value;
    const char* written;  // after the command's key and "=", or the old line
  };
  // Removing y from x,Y,z cuts the Y and one comma and leaves x,z; removing z takes the comma
  // before it and leaves x,Y.
  const Case cases[] = {
      // First, middle and last place, comma lists.
      {"x,Y,z", "x", "drivers=Y,z"},
      {"x,Y,z", "y", "drivers=x,z"},
      {"x,Y,z", "z", "drivers=x,Y"},
      {"ab,cd,ef", "ab", "drivers=cd,ef"},
      {"ab,cd,ef", "cd", "drivers=ab,ef"},
      {"ab,cd,ef", "ef", "drivers=ab,cd"},
      {"abc,d", "d", "drivers=abc"},
      {"ab,c", "c", "drivers=ab"},
      // Blank lists.
      {"a b c", "a", "drivers=b c"},
      {"a b c", "b", "drivers=a c"},
      {"a b c", "c", "drivers=a b"},
      {"a.exe b.exe", "b.exe", "drivers=a.exe"},
      // The only element.
      {"x", "x", "drivers="},
      // Only the first occurrence goes.
      {"x,y,x", "x", "drivers=y,x"},
      // The separator after an element in the first place goes, a blank
      // after that stays.
      {"x, y", "x", "drivers= y"},
      // Not found: the line stays as it was.
      {"x, y", "y", "Drivers=x, y"},
      {"A,AB", "ab", "Drivers=A,AB"},
      {"x,y", "x,", "Drivers=x,y"},
      {"", "x", "Drivers="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.act_val) + " without " + c.value);
    CmdNode node = Command(CmdKind::RemoveFromList, "drivers", c.value);
    // The old line spells the key with a capital and the command does not, so the result tells a
    // rebuilt line from one returned as it was.
    const std::string line = std::string("Drivers=") + c.act_val;
    EXPECT_EQ(RemoveFromListAction(LogAt(0), &node, Plain(line), c.act_val), c.written);
    // Stays false even after an element was removed, unlike with the append and insert actions.
    EXPECT_FALSE(node.Acted);
  }
}

// The trace holds the line as it came in, before the action changes it, and needs level nine; at 8
// nothing may be written.
TEST_F(ValueListsTest, EachActionTracesTheLineAtLevelNine) {
  struct Case {
    CmdKind kind;
    const char* err;
  };
  const Case cases[] = {
      {CmdKind::AppendToList, "Mergekey:drivers=x\n"},
      {CmdKind::PrependToList, "Mergefkey:drivers=x\n"},
      {CmdKind::RemoveFromList, "Strippekey :drivers=x\n"},
  };
  for (int verbose : {9, 8}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.err);
      platform_.console.err.clear();
      RunOptions options;
      options.Verbose = verbose;
      CmdNode node = Command(c.kind, "drivers", "x");
      if (c.kind == CmdKind::AppendToList) AppendToListAction(LogAt(options.Verbose), &node, Plain("drivers=x"), "x");
      if (c.kind == CmdKind::PrependToList) PrependToListAction(LogAt(options.Verbose), &node, Plain("drivers=x"), "x");
      if (c.kind == CmdKind::RemoveFromList)
        RemoveFromListAction(LogAt(options.Verbose), &node, Plain("drivers=x"), "x");
      EXPECT_EQ(platform_.console.err, verbose == 9 ? c.err : "");
    }
  }
}

// A list command works on each line of its key, also in a second occurrence of the section. When
// several commands name the same key, the last one in the CMD text decides the line.
TEST_F(ValueListsTest, EditsOfValueLists) {
  struct Case {
    const char* name;
    const char* ini;
    const char* cmd;
    const char* expected;
  };
  // With < before >, only the later > acts, so old is kept and new appended. With > before -, the
  // line is deleted and the append, still pending, adds its key at the end. Such an added key
  // takes the value as given: a missing key yields "drivers=z," where an empty list yields
  // drivers=z.
  const Case cases[] = {
      {"append", "[S]\ndrivers=x,y\n", ">[S]drivers=,z\n", "[S]\ndrivers=x,y,z\n"},
      {"append again changes nothing", "[S]\ndrivers=x,y,z\n", ">[S]drivers=,z\n", "[S]\ndrivers=x,y,z\n"},
      {"append to an empty list", "[S]\ndrivers=\n", ">[S]drivers=,z\n", "[S]\ndrivers= ,z\n"},
      {"append with a blank", "[S]\nload=a.exe\n", ">[S]load= b.exe\n", "[S]\nload=a.exe b.exe\n"},
      {"append with a blank twice", "[S]\nload=a.exe b.exe\n", ">[S]load= b.exe\n", "[S]\nload=a.exe b.exe b.exe\n"},
      {"append with a semicolon", "[S]\npath=C:\\DOS\n", ">[S]path=;C:\\WIN\n", "[S]\npath=C:\\DOS;C:\\WIN\n"},
      {"append after a leading part", "[S]\ndrivers=A,AB\n", ">[S]drivers=,AB\n", "[S]\ndrivers=A,AB,AB\n"},
      {"append keeps the old key and blanks", "[S]\n  DRIVERS = x\n", ">[S]drivers=,y\n", "[S]\n  DRIVERS = x,y\n"},
      {"append to every line of the key", "[S]\ndrivers=x\ndrivers=y\n", ">[S]drivers=,z\n",
       "[S]\ndrivers=x,z\ndrivers=y,z\n"},
      {"append to a missing key adds it", "[S]\nother=1\n", ">[S]drivers=,z\n", "[S]\nother=1\ndrivers=,z\n"},
      {"append to a missing section", "[A]\na=1\n", ">[S]path=;C:\\X\n", "[A]\na=1\n\n[S]\npath=;C:\\X\n"},
      {"insert", "[S]\ndrivers=x,y\n", "/[S]Drivers=z,\n", "[S]\nDrivers=z,x,y\n"},
      {"insert again changes nothing", "[S]\nDrivers=z,x,y\n", "/[S]drivers=z,\n", "[S]\nDrivers=z,x,y\n"},
      {"insert into an empty list", "[S]\ndrivers=\n", "/[S]drivers=z,\n", "[S]\ndrivers=z\n"},
      {"insert keeps the blank after =", "[S]\npath = C:\\DOS\n", "/[S]path=C:\\NEW;\n",
       "[S]\npath=C:\\NEW; C:\\DOS\n"},
      {"insert into a missing key adds it", "[S]\nother=1\n", "/[S]drivers=z,\n", "[S]\nother=1\ndrivers=z,\n"},
      {"strip the first", "[S]\ndrivers=x,Y,z\n", "<[S]drivers=x\n", "[S]\ndrivers=Y,z\n"},
      {"strip the middle", "[S]\ndrivers=x,Y,z\n", "<[S]drivers=y\n", "[S]\ndrivers=x,z\n"},
      {"strip the last", "[S]\ndrivers=x,Y,z\n", "<[S]drivers=z\n", "[S]\ndrivers=x,Y\n"},
      {"strip the only element", "[S]\ndrivers=x\n", "<[S]drivers=x\n", "[S]\ndrivers=\n"},
      {"strip writes the command's key", "[S]\n DRIVERS = ab,c\n", "<[S]Drivers=c\n", "[S]\nDrivers=ab\n"},
      {"strip a hidden element", "[S]\ndrivers=x, y\n", "<[S]drivers=y\n", "[S]\ndrivers=x, y\n"},
      {"strip every line of the key", "[S]\ndrivers=x,y\ndrivers=z,x\n[S]\ndrivers=x\n", "<[S]drivers=x\n",
       "[S]\ndrivers=y\ndrivers=z\n\n[S]\ndrivers=\n"},
      {"strip from a missing key adds nothing", "[S]\nother=1\n", "<[S]drivers=z\n", "[S]\nother=1\n"},
      {"strip in another section", "[A]\ndrivers=x,y\n", "<[S]drivers=x\n", "[A]\ndrivers=x,y\n"},
      {"newest list command decides the line", "[S]\npath=old,keep\n", "<[S]path=old\n>[S]path=,new\n",
       "[S]\npath=old,keep,new\n"},
      {"strips the replaced text", "[S]\ndrivers=x,y\n", "r[S]x=w\n<[S]drivers=w\n", "[S]\ndrivers=y\n"},
      {"deleted line, merge added at the end", "[S]\ndrivers=x\nb=1\n", ">[S]drivers=,z\n-[S]drivers\n",
       "[S]\nb=1\ndrivers=,z\n"},
      {"commented line left alone", "[S]\n;drivers=x\n", "<[S]drivers=x\n/[S]drivers=y,\n",
       "[S]\n;drivers=x\ndrivers=y,\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditOutcome outcome = EditIni(c.ini, c.cmd);
    EXPECT_EQ(outcome.ini, Crlf(c.expected));
  }
}

TEST_F(ValueListsTest, EditTracesTheListCommands) {
  RunOptions options;
  options.Verbose = 9;
  // Both traces must show the values as read, x,y and a, although the file ends up with x,y,z and
  // an empty list.
  EditOutcome outcome = EditIni("[S]\ndrivers=x,y\nload=a\n", ">[S]drivers=,z\n<[S]load=a\n", options);
  EXPECT_EQ(outcome.ini, Crlf("[S]\ndrivers=x,y,z\nload=\n"));
  EXPECT_NE(outcome.messages.find("Mergekey:drivers=x,y\n"), std::string::npos) << outcome.messages;
  EXPECT_NE(outcome.messages.find("Strippekey :load=a\n"), std::string::npos) << outcome.messages;
}

}  // namespace
}  // namespace prask
