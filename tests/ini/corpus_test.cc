// The INI edit over real-world INI files: one key added to one section, and
// every other line comes out as the pass's rules say.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/text_lines.h"
#include "tests/testing/text_lines.h"
#include "src/ini/edit.h"
#include "tests/testing/corpus.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

const char kCorpusDir[] = PRASK_SOURCE_DIR "/../shared/corpus/ini";
const char kByteOrderMark[] = "\xEF\xBB\xBF";
const char kProbeKey[] = "PraskProbe=1";

std::string RightTrimmed(const std::string& line) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  return line.substr(0, end);
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool IsHeader(const std::string& line) { return !line.empty() && line[0] == '['; }
bool IsCommentedHeader(const std::string& line) { return line.size() > 2 && line[0] == ';' && line[1] == '['; }

// A section to add to: one whose header a CMD line can name (its only ] at the
// end, no %), and that no commented header of the file names, which an
// addition would revive. The middle one of those, so sections stand on both
// sides. Empty when there is none.
std::string ChooseSection(const std::vector<std::string>& lines) {
  std::vector<std::string> headers;
  std::vector<std::string> commented;
  for (const std::string& raw : lines) {
    std::string line = RightTrimmed(raw);
    if (IsCommentedHeader(line)) commented.push_back(Upper(line.substr(1)));
    if (IsHeader(line) && line.find(']') == line.size() - 1 && line.find('%') == std::string::npos) {
      headers.push_back(line);
    }
  }
  std::vector<std::string> usable;
  for (const std::string& header : headers) {
    if (std::find(commented.begin(), commented.end(), Upper(header)) == commented.end()) usable.push_back(header);
  }
  return usable.empty() ? "" : usable[usable.size() / 2];
}

// What the pass makes of `lines` when `key_line` is added to `section`: blank
// lines dropped, lines right-trimmed, one empty line before every header but
// the first, and the new key after the last kept line of the section's first
// occurrence (after the empty line when a commented header ends it), or in a
// new section at the end.
std::vector<std::string> ExpectedLines(const std::vector<std::string>& lines, const std::string& section,
                                       const std::string& key_line) {
  std::vector<std::string> out;
  bool header_written = false;
  bool in_section = false;
  bool added = false;
  for (const std::string& raw : lines) {
    std::string line = RightTrimmed(raw);
    if (line.empty()) continue;
    bool header = IsHeader(line);
    bool commented_header = IsCommentedHeader(line);
    if (header || commented_header) {
      bool add_here = in_section && !added;
      if (add_here && header) out.push_back(key_line);
      if (header_written) out.push_back("");
      if (add_here && commented_header) out.push_back(key_line);
      added = added || add_here;
      header_written = true;
      in_section = header && Upper(line) == Upper(section);
    }
    out.push_back(line);
  }
  if (in_section && !added) {
    out.push_back(key_line);
    added = true;
  }
  if (!added) {
    if (header_written) out.push_back("");
    out.push_back(section);
    out.push_back(key_line);
  }
  return out;
}

class CorpusTest : public ::testing::Test {
 protected:
  TestPlatform platform_;
};

TEST_F(CorpusTest, AddingOneKeyLeavesEverythingElseToThePassRules) {
  const std::vector<std::string> names = CorpusNames(kCorpusDir);
  PRASK_CORPUS_OR_SKIP(names, kCorpusDir);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string original = ReadFileBytes(std::string(kCorpusDir) + "/" + name);
    std::vector<std::string> lines = SplitTextLines(original);
    std::string section = ChooseSection(lines);
    if (section.empty()) section = "[PraskProbe]";

    ScratchDir dir;
    dir.Write(name, original);
    dir.Write("PROBE.CMD", "+" + section + kProbeKey + "\n");
    RunOptions options;
    options.Backup = true;
    ASSERT_EQ(RunIniEdit(options, LogAt(options.Verbose), dir.File(name), dir.File("PROBE.CMD")),
              IniEditResult::kEdited);

    std::string expected = original.compare(0, 3, kByteOrderMark) == 0 ? kByteOrderMark : "";
    // A file of LF line ends keeps them; any CR gives CR LF everywhere.
    const std::string data = original.substr(0, original.find('\x1A'));
    const bool lf_only = data.find('\n') != std::string::npos && data.find('\r') == std::string::npos;
    for (const std::string& line : ExpectedLines(lines, section, kProbeKey)) {
      expected += line + (lf_only ? "\n" : "\r\n");
    }
    EXPECT_EQ(dir.Read(name), expected) << "section " << section;
    EXPECT_EQ(ReadFileBytes(BackupName(dir.File(name))), original);
    EXPECT_EQ(platform_.console.err, "");
  }
}

}  // namespace
}  // namespace prask
