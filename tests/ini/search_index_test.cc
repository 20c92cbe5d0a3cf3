// The command index against the plain walk: random CMD and INI texts, each
// run through the pass both ways below verbosity 9, must give the same
// bytes, the same messages, the same Done and Number in every command, the
// same environment and the same internal error.
#include "src/ini/search_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_lines.h"
#include "src/ini/cmd_parser.h"
#include "src/ini/pass.h"
#include "src/ini/command_store.h"
#include "src/base/exit.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"
#include "tests/testing/ini_edit.h"

namespace prask {
namespace {

// What one pass did.
struct PassResult {
  std::string out;
  std::string messages;
  int end_status = -1;  // the status of an internal error; -1 when the pass ran to its end
  std::vector<std::pair<int32_t, int32_t>> commands;  // Done and Number of each command, newest first
  std::vector<std::pair<std::string, std::string>> env;
};

// A random edit: an INI text (null: no old content) and CMD lines.
struct EditCase {
  bool has_ini = true;
  bool lf = false;  // the pass writes LF alone
  std::string ini;
  std::vector<std::string> cmd;

  std::string Describe() const {
    std::string text = has_ini ? "INI:\n" + ini + "\nCMD:\n" : "no INI\nCMD:\n";
    for (const std::string& line : cmd) text += line + "\n";
    return text;
  }
};

// Makes edits that meet the rules where the two ways could part: keys that
// differ only in case, numbered families and their members, duplicate and
// commented sections, commented keys, replacements that rename headers,
// every command character with and without ?, key and value.
class EditMaker {
 public:
  explicit EditMaker(uint32_t seed) : rng_(seed) {}

  EditCase Make() {
    EditCase edit;
    edit.has_ini = !Chance(4);
    edit.lf = Chance(20);
    const size_t ini_lines = Pick(45);
    for (size_t i = 0; edit.has_ini && i < ini_lines; ++i) edit.ini += IniLine() + (Chance(10) ? "\r\n" : "\n");
    const size_t commands = 1 + Pick(18);
    for (size_t i = 0; i < commands; ++i) edit.cmd.push_back(CmdLine());
    // Now and then many replacements, so that lines meet several at once.
    const size_t replacements = Chance(25) ? 4 + Pick(16) : 0;
    for (size_t i = 0; i < replacements; ++i) edit.cmd.push_back(ReplaceLine());
    return edit;
  }

 private:
  size_t Pick(size_t n) { return rng_() % n; }
  bool Chance(size_t percent) { return Pick(100) < percent; }
  template <size_t N>
  std::string One(const char* const (&items)[N]) {
    return items[Pick(N)];
  }

  // `text` with some letters in the other case.
  std::string Vary(std::string text) {
    if (!Chance(40)) return text;
    for (char& c : text) {
      if (Chance(50)) continue;
      if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
      } else if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
      }
    }
    return text;
  }

  std::string Section() {
    static const char* const kSections[] = {"Fonts", "Turbo", "Fast", "a", "386Enh", "x y", "Turbo"};
    return Vary(One(kSections));
  }

  std::string UnnamedSection() {
    static const char* const kSections[] = {"Other", "plain 1", "Fonts2"};
    return Vary(One(kSections));
  }

  // A key, now and then with a number, so that it may be a member of a
  // family or look like one (Fonts1, x1y2).
  std::string Key() {
    static const char* const kKeys[] = {"Font", "font", "FONT", "k", "K", "device", "Path", "Fonts", "x1y", "drivers"};
    static const char* const kNumbers[] = {"1", "2", "3", "12", "007", " 4", "99999999999"};
    std::string key = Vary(One(kKeys));
    if (Chance(35)) key += One(kNumbers);
    return key;
  }

  std::string Value() {
    static const char* const kValues[] = {"v",   "V", "Helv", "helv", "HELV", "a,b",    "x,y,z",
                                          "x y", "",  ",z",   "z,",   "y",    " c.exe", "Fast"};
    return One(kValues);
  }

  std::string Blanks() {
    static const char* const kBlanks[] = {"", "", "", " ", "\t", "  "};
    return One(kBlanks);
  }

  std::string IniLine() {
    switch (Pick(20)) {
      case 0:
      case 1:
      case 2:
        // Now and then a section that no command names, whose lines the
        // pass may write without looking at them one by one.
        return "[" + (Chance(30) ? UnnamedSection() : Section()) + "]" + Blanks();
      case 3:
        return ";[" + Section() + "]";
      case 4:
        return ";" + Blanks() + Key() + "=" + Vary(Value());
      case 5:
        return Chance(50) ? ";" : ";x";
      case 6:
        return Blanks();
      case 7:
        return ";a longer comment with Turbo and helv";
      case 8:
        return Blanks() + Key();  // no "=": the whole line is the key
      case 9:
        return Chance(15) ? "=x" : "k=";  // an empty key may meet @[section]
      default:
        return Blanks() + Key() + Blanks() + "=" + Blanks() + Vary(Value()) + Blanks();
    }
  }

  std::string CmdLine() {
    static const char* const kCommands[] = {"+", "+", "&", "*", "!", "!", "-", "-", "_", "~", "~",
                                            "#", "@", "@", "/", ">", "<", "S", "r", "R", "r", "x"};
    std::string line = Chance(25) ? "?" : "";
    const std::string command = One(kCommands);
    if (command == "r" || command == "R") return line + ReplaceLine(command);
    line += command;
    line += Chance(4) ? "[New]" : "[" + Section() + "]";
    if (Chance(20)) return line;  // no key: the section forms
    line += Key();
    if (Chance(25)) return line;  // no value
    return line + "=" + (command == "S" ? "VAR" + std::to_string(Pick(3)) : Value());
  }

  // A replacement: of the whole file or of a section, of texts of one, two
  // or more characters, among them section names, so that headers change.
  std::string ReplaceLine(std::string command = "") {
    static const char* const kTexts[] = {"Turbo", "Fast", "helv", "Font", "a",  "x", "1", "=",
                                         "Fonts", "",     "He",   "nt",   "k=", "[", "ur"};
    if (command.empty()) command = Chance(50) ? "r" : "R";
    std::string line = command + (Chance(40) ? "[]" : "[" + Section() + "]");
    const std::string text = Chance(60) ? One(kTexts) : Chance(50) ? Key() : Section();
    return line + Vary(text) + "=" + Vary(One(kTexts));
  }

  std::mt19937 rng_;
};

class CommandIndexTest : public ::testing::Test {
 protected:
  PassResult Run(SearchKind kind, const EditCase& edit, const RunOptions& options) {
    platform_.env.entries().clear();
    CommandSet commands;
    for (const std::string& line : edit.cmd) ParseCmdLine(LogAt(options.Verbose), line, &commands);
    std::unique_ptr<CommandSearch> search = MakeCommandSearch(kind, std::move(commands));
    platform_.console.err.clear();
    std::unique_ptr<LineReader> reader;
    if (edit.has_ini) reader = MakeStringLineReader(edit.ini);
    StringOutput out;
    PassResult result;
    try {
      IniPass(LogAt(options.Verbose), *search, reader.get(), out, edit.lf ? kLf : kCrLf, options.KeepLayout);
    } catch (const ProgramEnd& end) {
      result.end_status = end.status;
    }
    result.out = out.data;
    result.messages = platform_.console.err;
    // After an internal error the counts are not brought up to date; the
    // pass ended there and nothing reads them.
    if (result.end_status < 0) {
      for (const CmdNode& node : search->commands().CommandList) result.commands.emplace_back(node.Acted, node.Number);
    }
    result.env = platform_.env.entries();
    return result;
  }

  TestPlatform platform_;
};

TEST_F(CommandIndexTest, TheIndexDecidesAsThePlainWalkDoes) {
  constexpr uint32_t kCases = 1000;
  // Texts the plain walk writes at level 9 or 3 when a behaviour is taken;
  // every one must come up in some case, or the cases miss that behaviour.
  // The walk runs each case of verbosity 5 once more at 9 to show them.
  const std::vector<std::string> behaviours = {
      "Deleting line: ",   "Addkeynumeric:",
      "Mergekey:",         "Mergefkey:",
      "Strippekey :",      "Replacing <",
      "NOT Replacing <",   "Envvar set ok :",
      "Commentsection: ",  "Deletesection : ",
      "ADDkeys after DEL", "ADDkeys after COM",
      "Internal error:",   "DeleteKeyValNum:",
      "UCommentkeyval :",  "AddkeyanywayU,Deletekeyvalu:",
      "Replacing: ",       "Addkeyanyway,Deletekeyval,Commentkeyval:",
  };
  std::vector<bool> seen(behaviours.size(), false);
  int completed = 0;
  RunOptions tracing;
  tracing.Verbose = 9;
  for (int verbose : {3, 5}) {
    RunOptions options;
    options.Verbose = verbose;
    EditMaker maker(20260101u + static_cast<uint32_t>(verbose));
    for (uint32_t i = 0; i < kCases; ++i) {
      const EditCase edit = maker.Make();
      // A third of the cases keep the layout.
      options.KeepLayout = i % 3 == 2;
      const PassResult plain = Run(SearchKind::kPlainWalk, edit, options);
      const PassResult indexed = Run(SearchKind::kIndex, edit, options);
      const bool same = plain.out == indexed.out && plain.messages == indexed.messages &&
                        plain.end_status == indexed.end_status && plain.commands == indexed.commands &&
                        plain.env == indexed.env;
      if (!same) {
        SCOPED_TRACE("verbosity " + std::to_string(verbose) + ", case " + std::to_string(i) +
                     (options.KeepLayout ? ", keeping the layout" : "") + (edit.lf ? ", LF" : "") + "\n" +
                     edit.Describe());
        EXPECT_EQ(plain.out, indexed.out);
        EXPECT_EQ(plain.messages, indexed.messages);
        EXPECT_EQ(plain.end_status, indexed.end_status);
        EXPECT_EQ(plain.commands, indexed.commands);
        EXPECT_EQ(plain.env, indexed.env);
        return;
      }
      if (plain.end_status < 0) ++completed;
      if (verbose == 5) {
        const std::string traced = Run(SearchKind::kPlainWalk, edit, tracing).messages;
        for (size_t b = 0; b < behaviours.size(); ++b) {
          if (traced.find(behaviours[b]) != std::string::npos) seen[b] = true;
        }
      }
    }
  }
  for (size_t b = 0; b < behaviours.size(); ++b) {
    EXPECT_TRUE(seen[b]) << "no case took the behaviour traced as \"" << behaviours[b] << "\"";
  }
  // Most cases must run to the end, so that the counts are compared.
  EXPECT_GT(completed, static_cast<int>(2 * kCases * 8 / 10));
}

// Cases the random ones meet only now and then, written out.
TEST_F(CommandIndexTest, TheIndexKeepsTheWalksSideEffectsInTheseCases) {
  struct Case {
    const char* name;
    const char* ini;
    std::vector<std::string> cmd;
  } cases[] = {
      {"a delete chosen before an older numbered command leaves its count alone",
       "[S]\nFont7=x\n",
       {"![S]FONT=a", "-[S]Font7", "![S]Font=b"}},
      {"numbered commands of both spellings count the kept member",
       "[S]\nFont7=x\n",
       {"![S]FONT=a", "![S]Font=b", "+[S]font7=y"}},
      {"a member no command decides still raises every count",
       "[S]\nFont 9=x\nFONT12=y\n",
       {"![S]Font=a", "![S]font=b", "&[S]font12=q"}},
      {"a family spread over two occurrences of a section",
       "[S]\nFont3=x\n[T]\n[S]\nFont5=y\n",
       {"![S]Font=a", "![S]Font=b"}},
      {"the commented header revives only while a command is pending",
       "[S]\nk=1\n;[S]\n;k=2\n",
       {"+[S]k=9", "@[S]k=3"}},
      {"a renamed header takes the commands of its new name",
       "[Turbo]\nk=1\n[fast]\nk=2\n",
       {"r[]Turbo=Fast", "+[FAST]k=3", "r[fast]k=j", "-[Turbo]k"}},
      {"replacements of the whole file and of a section in list order",
       "[A]\nab=ba\n",
       {"r[a]a=b", "r[]b=c", "R[A]c=a"}},
      {"additions after a deleted section", "[X]\nk=1\n[Y]\n", {"+[x]a=1", "-[X]", "+[X]b=2"}},
      {"an uncomment command's value in another case", ";[S]\n;k=HELV\n;k = x\n;K=Helv\n", {"@[s]k=helv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditCase edit;
    edit.ini = c.ini;
    edit.cmd = c.cmd;
    for (int verbose : {3, 5}) {
      RunOptions options;
      options.Verbose = verbose;
      const PassResult plain = Run(SearchKind::kPlainWalk, edit, options);
      const PassResult indexed = Run(SearchKind::kIndex, edit, options);
      EXPECT_EQ(plain.out, indexed.out);
      EXPECT_EQ(plain.messages, indexed.messages);
      EXPECT_EQ(plain.commands, indexed.commands);
    }
  }
}

}  // namespace
}  // namespace prask
