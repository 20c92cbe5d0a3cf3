// The scan that tells the lines of a block that hold none of the texts.
#include "src/ini/pair_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "src/base/text.h"

namespace prask {
namespace {

// The lines of `block` (ending in LF), each asked in order.
std::vector<bool> Ask(PairScan& scan, const std::string& block) {
  std::vector<bool> answers;
  const char* const end = block.data() + block.size();
  for (size_t at = 0; at < block.size();) {
    size_t stop = block.find('\n', at);
    if (stop == std::string::npos) stop = block.size();
    answers.push_back(scan.MayHold(std::string_view(block).substr(at, stop - at), end));
    at = stop + 1;
  }
  return answers;
}

TEST(PairScan, TellsTheLinesThatHoldNoText) {
  struct Case {
    const char* name;
    std::vector<std::string_view> texts;
    std::string block;
    std::vector<bool> may_hold;
  };
  const Case cases[] = {
      {"one text, any case",
       {"HPPCL5A"},
       "device=vga.drv\nprinter=hppcl5a,LPT1:\n[HPPCL5A]\n\nfont=Helv\n",
       {false, true, true, false, false}},
      {"a text at the very end of the block", {"XY"}, "aaa\nbbxy", {false, true}},
      {"a text of one character", {"5"}, "ab\nc5\n5\nd\n", {false, true, true, false}},
      {"a pair split by the line end", {"AB"}, "xa\nbx\n", {false, false}},
      {"several texts",
       {"PORT", "DRV", "Q"},
       "com1:\nlpt1=port\nq\nmouse.drv\nkey=val\n",
       {false, true, true, true, false}},
      {"no texts", {}, "any\nline\n", {false, false}},
      {"long lines, hits past sixteen bytes",
       {"ZZ9"},
       std::string(40, 'a') + "\n" + std::string(33, 'b') + "zz9" + std::string(20, 'c') + "\n" + std::string(70, 'd'),
       {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairScan scan(c.texts);
    ASSERT_TRUE(scan.usable());
    EXPECT_EQ(Ask(scan, c.block), c.may_hold);
  }
}

TEST(PairScan, TakesOnlyTextsOfFewPairs) {
  std::vector<std::string> texts;
  for (size_t i = 0; i <= PairScan::kMaxPairs; ++i) texts.push_back("K" + std::to_string(10 + i));
  std::vector<std::string_view> views(texts.begin(), texts.end() - 1);
  EXPECT_TRUE(PairScan(views).usable());
  views.push_back(texts.back());
  EXPECT_FALSE(PairScan(views).usable());
  // Texts that share their rarest pair need it once.
  EXPECT_TRUE(PairScan({"A5", "A5B", "XA5", "A5C", "A5D", "A5E", "A5F", "A5G", "A5H", "A5I"}).usable());
}

// Never says no to a line that holds a text, whatever the texts, the case
// of the lines, the order in which lines are asked (some skipped) and the
// bytes ahead that it was told to forget.
TEST(PairScan, NeverMissesAText) {
  std::mt19937 rng(20270101);
  const std::string alphabet = "aAbB5=[];, \t.x";
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> texts(1 + pick(4));
    for (std::string& text : texts) {
      for (size_t i = 0, size = 1 + pick(4); i < size; ++i) text += alphabet[pick(alphabet.size())];
    }
    std::vector<std::string_view> views(texts.begin(), texts.end());
    PairScan scan(views);
    if (!scan.usable()) continue;
    std::string block;
    while (block.size() < 400) {
      std::string line;
      for (size_t i = 0, size = pick(40); i < size; ++i) line += alphabet[pick(alphabet.size())];
      if (pick(3) == 0) line.insert(pick(line.size() + 1), texts[pick(texts.size())]);
      block += line + "\n";
    }
    const char* end = block.data() + block.size();
    for (size_t at = 0; at < block.size();) {
      const size_t stop = block.find('\n', at);
      const std::string_view line = std::string_view(block).substr(at, stop - at);
      at = stop + 1;
      if (pick(4) == 0) continue;
      if (pick(10) == 0) scan.Forget();
      const std::string upper = UpperCase(line);
      bool holds = false;
      for (const std::string& text : texts) holds = holds || upper.find(UpperCase(text)) != std::string::npos;
      if (holds) {
        EXPECT_TRUE(scan.MayHold(line, end)) << line;
      }
    }
  }
}

}  // namespace
}  // namespace prask
