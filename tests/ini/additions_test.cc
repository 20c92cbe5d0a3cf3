// Additions at section ends and new sections at the end of the file.
#include "src/ini/additions.h"
#include "src/ini/writer.h"

#include <gtest/gtest.h>

#include <string>

#include "src/ini/cmd_parser.h"
#include "tests/testing/fakes.h"
#include "tests/testing/ini_edit.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

// gtest builds this fixture anew for each test, so console text does not pass from one test to the
// next. The rows of a table inside one test do share it, so a loop that compares err has to clear
// it.
class FlushTest : public ::testing::Test {
 protected:
  TestPlatform platform_;
};

// Commands are kept newest first, so the last command line is written first: after +[A]x=1 and
// +[A]y=2, y=2 stands above x=1. Numbering follows the same order. Font1 and Font2 give 2 as the
// highest number, so Arial, the newer command, becomes Font3 and Helv becomes Font4.
TEST_F(FlushTest, PendingAdditionsGoWhereTheirSectionEnds) {
  struct Case {
    const char* name;
    const char* ini;  // null: no old content
    const char* cmd;
    const char* expected;  // LF here; written with CR LF
  } cases[] = {
      {"a section that does not exist comes at the end", "[a]\nk=1\n", "+[miracle]font=Helv",
       "[a]\nk=1\n\n[miracle]\nfont=Helv\n"},
      {"without old content no empty line comes first", nullptr, "+[miracle]font=Helv", "[miracle]\nfont=Helv\n"},
      {"the header is written as the command gives it", "[a]\n", "+[MiRaCle]Font=Helv",
       "[a]\n\n[MiRaCle]\nFont=Helv\n"},
      {"the key loses the blanks before =, the value those after it", "[a]\n", "+[a]Font = Helv", "[a]\nFont=Helv\n"},
      {"keys of one section come newest first", "[a]\nk=1\n[b]\n", "+[A]x=1\n+[A]y=2", "[a]\nk=1\ny=2\nx=1\n\n[b]\n"},
      {"the additions follow the last kept line, comments included", "[a]\nk=1\n;comment\n\n\n[b]\n", "+[a]x=1",
       "[a]\nk=1\n;comment\nx=1\n\n[b]\n"},
      {"at a commented header the additions follow its empty line", "[a]\nk=1\n;[b]\nj=2\n", "+[a]x=1",
       "[a]\nk=1\n\nx=1\n;[b]\nj=2\n"},
      {"at the end of the input", "[a]\n[b]\nk=1\n", "+[b]x=1", "[a]\n\n[b]\nk=1\nx=1\n"},
      {"? adds a missing key", "[a]\n", "?+[A]x=1", "[a]\nx=1\n"},
      {"& adds although the key exists with another value", "[a]\nk=w\n", "&[A]k=v", "[a]\nk=w\nk=v\n"},
      {"> adds a missing key with its value as it stands", "[a]\n", ">[A]path=;C:\\X", "[a]\npath=;C:\\X\n"},
      {"/ adds a missing key with its value as it stands", "[a]\n", "/[A]drivers=z,", "[a]\ndrivers=z,\n"},
      {"< never adds", "[a]\n", "<[A]drivers=z", "[a]\n"},
      {"only the first occurrence of a section gets the additions", "[a]\n[b]\n[a]\n", "+[A]x=1",
       "[a]\nx=1\n\n[b]\n\n[a]\n"},
      {"a key line that took the command stops the addition", "[a]\nx=0\n[a]\n", "+[a]x=1", "[a]\nx=1\n\n[a]\n"},
      {"numbered keys count on from the highest member", "[a]\nFont1=x\nFont2=y\n", "![A]Font=Helv\n![A]Font=Arial",
       "[a]\nFont1=x\nFont2=y\nFont3=Arial\nFont4=Helv\n"},
      {"a new numbered family starts at 1", "[a]\n", "![Fonts]Font=Helv", "[a]\n\n[Fonts]\nFont1=Helv\n"},
      {"numbers saturate", "[a]\nF99999999999=x\n", "![a]F=v\n![a]F=w",
       "[a]\nF99999999999=x\nF2147483647=w\nF2147483647=v\n"},
      {"new sections come in the order of their newest command", "[s]\n", "+[x]a=1\n+[y]b=2\n+[x]c=3",
       "[s]\n\n[x]\nc=3\na=1\n\n[y]\nb=2\n"},
      {"a deleted section's additions get a new header", "[a]\nk=1\n[turbo]\nx=1\n", "-[Turbo]\n+[Turbo]font=Helv",
       "[a]\nk=1\n\n[Turbo]\nfont=Helv\n"},
      {"a commented section's additions get a new header", "[a]\nk=1\n[turbo]\nx=1\n[b]\n",
       "#[Turbo]\n+[Turbo]font=Helv\n+[TURBO]j=2", "[a]\nk=1\n\n;[turbo]\nx=1\n\n[TURBO]\nj=2\nfont=Helv\n\n[b]\n"},
      {"commands that add nothing make no section", "[a]\n", "-[x]k\n#[y]\n@[z]k\nS[w]k=V\n<[v]k=x\n~[u]k", "[a]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Missing old content is told by a null pointer and not by an empty string, so ini only
    // supplies an address for the rows that have content.
    std::string ini = c.ini == nullptr ? "" : c.ini;
    EXPECT_EQ(PassIni(c.ini == nullptr ? nullptr : &ini, c.cmd), Crlf(c.expected));
  }
}

// The message needs an addition that follows the deletion or commenting of its section. Two
// additions give one message with the spelling of the newest: +[turbo]x=1 comes last, so [turbo]
// is shown and not [Turbo]. Deleting a key, as in the third row, is no addition and stays silent.
TEST_F(FlushTest, AdditionsAfterADeletedOrCommentedSectionAreReported) {
  struct Case {
    const char* cmd;
    const char* message;
  } cases[] = {
      {"-[Turbo]\n+[Turbo]font=Helv\n+[turbo]x=1", "ADDkeys after DELeteSection found[turbo]\n"},
      {"#[Turbo]\n+[Turbo]font=Helv", "ADDkeys after COMmentSection for found[Turbo]\n"},
      {"#[Turbo]\n-[x]y", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    platform_.console.err.clear();
    PassIni("[a]\n[turbo]\nk=1\n", c.cmd, Verbosity(3));
    EXPECT_EQ(platform_.console.err, c.message);
    platform_.console.err.clear();
    PassIni("[a]\n[turbo]\nk=1\n", c.cmd, Verbosity(2));
    EXPECT_EQ(platform_.console.err, "");
  }
}

// The list holds the commands newest first: index 0 is new=3, 1 is other=2 and 2 is old=1.
// Starting at index 1 leaves out new=3 although its section matches, and other=2 belongs to [b],
// so old=1 is the only line written and the only node marked.
TEST_F(FlushTest, FlushSectionStartsAtTheGivenNodeAndMarksWhatItWrites) {
  RunOptions options;
  CommandSet commands;
  ParseCmdLine(LogAt(options.Verbose), "+[a]old=1", &commands);
  ParseCmdLine(LogAt(options.Verbose), "+[b]other=2", &commands);
  ParseCmdLine(LogAt(options.Verbose), "+[A]new=3", &commands);
  // A reference and not a copy, because the checks below must see the Acted marks that
  // FlushSection sets in the stored nodes.
  const std::deque<CmdNode>& list = commands.CommandList;
  StringOutput out;
  IniWriter writer(out);
  FlushSection(LogAt(options.Verbose), writer, commands, 1, "[A]", SectionFate::kKeep);
  writer.Flush();
  EXPECT_EQ(out.data, "old=1\r\n");
  EXPECT_FALSE(list[0].Acted);
  EXPECT_FALSE(list[1].Acted);
  EXPECT_TRUE(list[2].Acted);
  // The node of old=1 is passed again but is already marked, so the output grows by new=3 alone.
  // Without the mark old=1 would come out twice.
  FlushSection(LogAt(options.Verbose), writer, commands, 0, "[A]", SectionFate::kKeep);
  writer.Flush();
  EXPECT_EQ(out.data, "old=1\r\nnew=3\r\n");
  EXPECT_TRUE(list[0].Acted);
}

}  // namespace
}  // namespace prask
