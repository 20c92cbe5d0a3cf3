// The runs of lines that the pass writes as they stand, found in the bytes
// ahead of it.
#include "src/ini/kept_run.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace prask {
namespace {

// The run in `block` from byte `from` (after a line end) on, as a count of
// bytes; `stop` counts from the start of the block too (npos: none).
size_t RunEnd(const std::string& block, size_t from, RunRules rules, size_t stop = std::string::npos) {
  const char* const begin = block.data();
  const char* const end = begin + block.size();
  return static_cast<size_t>(EndOfKeptRun(begin + from, end, stop == std::string::npos ? end : begin + stop, rules) -
                             begin);
}

RunRules Normal(bool lf = false) {
  RunRules rules;
  rules.lf = lf;
  return rules;
}

RunRules KeepLayout() {
  RunRules rules;
  rules.keep_layout = true;
  return rules;
}

TEST(KeptRun, EndsBeforeTheFirstLineThePassMustLookAt) {
  const std::string body = "a=1\r\n;c\r\nlong key = " + std::string(40, 'v') + "\r\n";
  struct Case {
    const char* name;
    std::string after;  // what follows `body`
    RunRules rules;
    size_t kept;  // bytes of `after` in the run
  };
  const Case cases[] = {
      {"a header", "[S]\r\nb=2\r\n", Normal(), 0},
      {"a commented header", "x=1\r\n;[S]\r\n", Normal(), 5},
      {"a header, keeping the layout", "\r\n  \r\nb=2 \r\n[S]\r\n", KeepLayout(), 12},
      {"an empty line", "x=1\r\n\r\ny=2\r\n", Normal(), 5},
      {"a line of blanks", "x=1\r\n \t\r\ny=2\r\n", Normal(), 5},
      {"blanks before the line end", "x=1\r\ny=2 \r\nz\r\n", Normal(), 5},
      {"a CR alone", "x=1\r\ny=2\rz\r\n", Normal(), 5},
      {"a CR alone, keeping the layout", "x=1\r\ny=2\rz\r\n[S]", KeepLayout(), 12},
      {"an LF alone", "x=1\r\ny=2\nz\r\n", Normal(), 5},
      {"the end of the data", "x=1\r\ny=\x1A\r\n", Normal(), 5},
      {"the end of the data, keeping the layout", "x\x1A\r\n", KeepLayout(), 0},
      {"a last line without its line end", "x=1\r\ny=2", Normal(), 5},
      {"a CR last: maybe half of a CR LF", "x=1\r\ny=2\r", Normal(), 5},
      {"a CR last, keeping the layout", "x=1\r\ny=2\r", KeepLayout(), 5},
      {"a CR LF last", "x=1\r\ny=2\r\n", Normal(), 10},
      {"a bracket inside a line", "x=[1]\r\n;x[\r\n", Normal(), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string block = "\r\n" + body + c.after;
    EXPECT_EQ(RunEnd(block, 2, c.rules), 2 + body.size() + c.kept);
  }
}

TEST(KeptRun, FollowsTheLineEndOfTheNormalForm) {
  const std::string lf = "\na=1\nb=2\n\r\n";
  EXPECT_EQ(RunEnd(lf, 1, Normal(/*lf=*/true)), 9u);   // up to the CR
  EXPECT_EQ(RunEnd(lf, 1, Normal(/*lf=*/false)), 1u);  // the first LF alone
  EXPECT_EQ(RunEnd(lf, 1, KeepLayout()), 11u);
}

TEST(KeptRun, EndsBeforeTheLineOfTheStop) {
  const std::string block = "\nab\ncd\nef\n";
  EXPECT_EQ(RunEnd(block, 1, KeepLayout(), 5), 4u);  // 'd'
  EXPECT_EQ(RunEnd(block, 1, KeepLayout(), 4), 4u);  // 'c', the start of its line
  EXPECT_EQ(RunEnd(block, 1, KeepLayout(), 6), 4u);  // its LF
  const std::string cr_lf = "\nab\r\ncd\r\n";
  EXPECT_EQ(RunEnd(cr_lf, 1, Normal(), 4), 1u);  // the LF of "ab"
  EXPECT_EQ(RunEnd(cr_lf, 1, Normal(), 3), 1u);  // its CR
  EXPECT_EQ(RunEnd(cr_lf, 1, Normal(), 5), 5u);
  EXPECT_EQ(RunEnd(block, 1, KeepLayout(), 1), 1u);
}

// Whether the line of `text` and `end` is one the pass writes as it stands
// in a section whose commands touch none of its lines. A line that holds
// ";[" anywhere is looked at on its own.
bool Kept(const std::string& text, const std::string& end, RunRules rules) {
  if (text.find('\x1A') != std::string::npos || text.find(";[") != std::string::npos) return false;
  if (!text.empty() && text[0] == '[') return false;
  if (rules.keep_layout) return true;
  if (text.empty() || text.back() == ' ' || text.back() == '\t') return false;
  return end == (rules.lf ? "\n" : "\r\n");
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n\n";
    else if (c == '\x1A')
      out += "<1A>";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

struct Line {
  size_t start;
  std::string text;
  std::string end;
};

// The lines of `block` after its first byte, split as the reader splits
// them (a 0x1A is a byte like the others here).
std::vector<Line> Lines(const std::string& block) {
  std::vector<Line> lines;
  for (size_t at = 1; at < block.size();) {
    Line line{at, "", ""};
    const size_t stop = block.find_first_of("\r\n", at);
    line.text = block.substr(at, stop - at);
    const size_t after =
        block[stop] == '\r' && stop + 1 < block.size() && block[stop + 1] == '\n' ? stop + 2 : stop + 1;
    line.end = block.substr(stop, after - stop);
    lines.push_back(line);
    at = after;
  }
  return lines;
}

// Against the lines one by one: random blocks of short and long lines,
// every kind of line end, runs asked from many line starts.
TEST(KeptRun, KeepsExactlyTheLinesThatStandAsWritten) {
  std::mt19937 rng(7);
  const std::string bytes = "ab=[; \t\x1A";
  const char* const ends[] = {"\r\n", "\n", "\r"};
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::string block = "\n";
    while (block.size() < 300) {
      const size_t size = rng() % 5 == 0 ? rng() % 40 : rng() % 4;
      for (size_t i = 0; i < size; ++i) block += rng() % 3 == 0 ? bytes[rng() % bytes.size()] : 'k';
      block += rng() % 8 == 0 ? ends[rng() % 3] : "\r\n";
    }
    const std::vector<Line> lines = Lines(block);
    for (RunRules rules : {Normal(false), Normal(true), KeepLayout()}) {
      for (size_t first = 0; first < lines.size(); first += 1 + rng() % 3) {
        // Whole lines that qualify; the last one's line end must be known
        // (a CR in the last byte may be half of a CR LF).
        // A stop now and then: no line that holds it, nor one after it.
        const size_t stop =
            rng() % 3 == 0 ? lines[first].start + rng() % (block.size() - lines[first].start) : std::string::npos;
        size_t expected = lines[first].start;
        for (size_t i = first; i < lines.size() && Kept(lines[i].text, lines[i].end, rules); ++i) {
          const size_t next = lines[i].start + lines[i].text.size() + lines[i].end.size();
          if (next == block.size() && lines[i].end == "\r") break;
          if (stop != std::string::npos && stop < next) break;
          expected = next;
        }
        EXPECT_EQ(RunEnd(block, lines[first].start, rules, stop), expected)
            << Escaped(block.substr(lines[first].start)) << "\nfrom line " << first << ", stop " << stop
            << (rules.keep_layout ? " keeping the layout"
                : rules.lf        ? " LF"
                                  : " CR LF");
      }
    }
  }
}

TEST(KeptRun, TellsABlankLastLine) {
  const std::string block = "\na\n \t\r\nb\r\n\r\n";
  const char* const at = block.data();
  EXPECT_TRUE(LastLineIsBlank(at + 1, at + 7));    // " \t"
  EXPECT_FALSE(LastLineIsBlank(at + 1, at + 3));   // "a"
  EXPECT_FALSE(LastLineIsBlank(at + 7, at + 10));  // "b"
  EXPECT_TRUE(LastLineIsBlank(at + 7, at + 12));   // ""
}

}  // namespace
}  // namespace prask
