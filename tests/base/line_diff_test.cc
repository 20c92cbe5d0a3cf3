// Line diffs: shortest, valid, and in the unified form that patch applies.
#include "src/base/line_diff.h"
#include "tests/testing/unified_diff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace prask {
namespace {

// The kept lines of both sides, which must be the same sequence.
void ExpectKeptAlike(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const std::vector<bool>& deleted,
                     const std::vector<bool>& inserted) {
  // Marks are read by index without a length check, so each vector must be at least as long as the
  // side it describes.
  std::vector<uint32_t> kept_a, kept_b;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!deleted[i]) kept_a.push_back(a[i]);
  }
  for (size_t j = 0; j < b.size(); ++j) {
    if (!inserted[j]) kept_b.push_back(b[j]);
  }
  EXPECT_EQ(kept_a, kept_b);
}

// Fills a table where t[i][j] is the best length for the first i items of a and the first j of b.
// Row and column 0 stay 0, so an empty side gives 0. Equal items extend the diagonal; otherwise
// the better neighbour carries over: {1,2,3} and {2,3,4} give 2.
size_t LongestCommon(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<std::vector<size_t>> t(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    }
  }
  return t[a.size()][b.size()];
}

size_t Count(const std::vector<bool>& marks) {
  return static_cast<size_t>(std::count(marks.begin(), marks.end(), true));
}

// The length runs from 0 to max_length inclusive, so empty input occurs too. The alphabet must not
// be 0, as it is a divisor.
std::vector<uint32_t> Random(std::mt19937& rng, size_t max_length, uint32_t alphabet) {
  std::vector<uint32_t> v(rng() % (max_length + 1));
  for (uint32_t& x : v) x = rng() % alphabet;
  return v;
}

TEST(ShortestEdit, KeepsALongestCommonSubsequence) {
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    // With one symbol all items are equal; a few symbols give many equally long ways to match.
    const uint32_t alphabet = 1 + rng() % 6;
    std::vector<uint32_t> a = Random(rng, 30, alphabet), b = Random(rng, 30, alphabet);
    std::vector<bool> deleted, inserted;
    ShortestEdit(a, b, &deleted, &inserted);
    SCOPED_TRACE(testing::PrintToString(a) + " / " + testing::PrintToString(b));
    ExpectKeptAlike(a, b, deleted, inserted);
    // Given that both kept sequences agree, keeping as many items as the longest common
    // subsequence means that no shorter edit exists.
    EXPECT_EQ(a.size() - Count(deleted), LongestCommon(a, b));
  }
}

// Applies a unified diff as patch does, hunk by hunk at its stated lines.
std::string Apply(const std::string& before, const std::string& diff) {
  std::vector<std::string> lines;
  // Each line keeps its LF, so a last line without one stays distinct: "a\nb" becomes "a\n" and
  // "b".
  for (size_t pos = 0; pos < before.size();) {
    size_t lf = before.find('\n', pos);
    size_t end = lf == std::string::npos ? before.size() : lf + 1;
    lines.push_back(before.substr(pos, end - pos));
    pos = end;
  }
  std::vector<std::string> out;
  size_t next = 0;  // the first line of `lines` not yet copied
  // Starting at the first hunk skips the two file headers, which would otherwise be taken for a
  // removed and an added line. An empty diff has no hunk, and the old text is copied whole.
  size_t pos = diff.find("\n@@ ");
  // The output line that a following backslash marker refers to, or null after a removed line. A
  // later push into `out` may move the strings, so it is used only by the marker directly after
  // its line.
  std::string* last = nullptr;
  pos = pos == std::string::npos ? diff.size() : pos + 1;
  while (pos < diff.size()) {
    size_t lf = diff.find('\n', pos);
    std::string line = diff.substr(pos, lf - pos + 1);
    pos = lf + 1;
    if (line.rfind("@@ -", 0) == 0) {
      size_t start = std::stoul(line.substr(4));
      // A missing count means 1. The comma may belong to the new range, hence the comparison with
      // the space: in "@@ -5 +5,2 @@" the comma comes after it, so the old count is 1.
      size_t count = line.find(',') < line.find(' ', 4) ? std::stoul(line.substr(line.find(',') + 1)) : 1;
      // Line numbers start at 1, so "-18,3" copies up to 17 lines first. With a count of 0 the
      // start names the line after which text is inserted: "-0,0" copies none.
      size_t first = count == 0 ? start : start - 1;
      while (next < first) out.push_back(lines[next++]);
    } else if (line[0] == '\\') {
      if (last != nullptr && !last->empty() && last->back() == '\n') last->pop_back();
    } else if (line[0] == ' ' || line[0] == '-') {
      EXPECT_LT(next, lines.size());
      // EXPECT_LT does not end the function, so this return keeps lines[next] within range.
      if (next >= lines.size()) return "";
      // A diff line ends in LF even where the old line has none, so "b" is compared as "b\n".
      EXPECT_EQ(lines[next] + (lines[next].back() == '\n' ? "" : "\n"), line.substr(1));
      if (line[0] == ' ') out.push_back(lines[next]);
      ++next;
      last = line[0] == ' ' ? &out.back() : nullptr;
    } else if (line[0] == '+') {
      out.push_back(line.substr(1));
      last = &out.back();
    }
  }
  while (next < lines.size()) out.push_back(lines[next++]);
  std::string result;
  for (const std::string& l : out) result += l;
  return result;
}

TEST(UnifiedDiff, ShowsHunksAsDiffDoes) {
  const std::string before = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n";
  const std::string after = "1\n2\n3\nfour\n5\n6\n7\n8\n9\n10\n12\n13\n14\n15\n16\n17\n18\n19\n20\n21\n";
  // Only six lines lie between the changes at 4 and 11, so their three-line contexts meet in one
  // hunk. The second hunk starts at 18 in the old text but 17 in the new, as one line is gone by
  // then.
  EXPECT_EQ(UnifiedDiff(before, after, "a/x", "b/x"),
            "--- a/x\n+++ b/x\n"
            "@@ -1,14 +1,13 @@\n 1\n 2\n 3\n-4\n+four\n 5\n 6\n 7\n 8\n 9\n 10\n-11\n 12\n 13\n 14\n"
            "@@ -18,3 +17,4 @@\n 18\n 19\n 20\n+21\n");
  EXPECT_EQ(UnifiedDiff("", "a\r\nb", "/dev/null", "b/new"),
            "--- /dev/null\n+++ b/new\n@@ -0,0 +1,2 @@\n+a\r\n+b\n\\ No newline at end of file\n");
  // The final LF is part of the line, so its absence alone makes the two differ.
  EXPECT_EQ(UnifiedDiff("a\nb", "a\nb\n", "a/x", "b/x"),
            "--- a/x\n+++ b/x\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+b\n");
  EXPECT_EQ(UnifiedDiff("same\n", "same\n", "a/x", "b/x"), "");
}

TEST(UnifiedDiff, AppliedToTheOldTextGivesTheNew) {
  std::mt19937 rng(5);
  // "y" has no LF: it merges with the next piece or leaves the text without a final line end.
  const std::vector<std::string> pieces = {"[a]\r\n", "k=1\r\n", "k=2\r\n", "\r\n", ";c\r\n", "x\n", "y", "[b]\n"};
  for (int round = 0; round < 1000; ++round) {
    auto text = [&] {
      std::string t;
      for (size_t k = rng() % 25; k > 0; --k) t += pieces[rng() % pieces.size()];
      return t;
    };
    const std::string before = text(), after = text();
    SCOPED_TRACE(testing::PrintToString(before) + " -> " + testing::PrintToString(after));
    EXPECT_EQ(Apply(before, UnifiedDiff(before, after, "a/f", "b/f")), before == after ? before : after);
  }
}

// Equal numbers give equal lines and different numbers different ones, so LongestCommon on the
// numbers holds for the text as well.
std::string TextOf(const std::vector<uint32_t>& lines) {
  std::string text;
  for (uint32_t line : lines) text += std::to_string(line) + "\n";
  return text;
}

// The "---" header opens the diff with no LF before it, so it is not counted.
size_t Removed(const std::string& diff) {
  size_t count = 0;
  for (size_t pos = diff.find("\n-"); pos != std::string::npos; pos = diff.find("\n-", pos + 1)) ++count;
  return count;
}

TEST(UnifiedDiff, IsValidAndShortestForEditsInPlace) {
  std::mt19937 rng(11);
  for (int round = 0; round < 500; ++round) {
    // An "edited file": mostly distinct lines with some repeated ones (blank
    // lines, say), some deleted, changed and added, the order kept.
    std::vector<uint32_t> a;
    // About one line in five is 0, 1 or 2; the others, 100 to 299, are unique.
    for (uint32_t k = 0; k < 200; ++k) a.push_back(rng() % 5 == 0 ? rng() % 3 : 100 + k);
    std::vector<uint32_t> b;
    for (uint32_t x : a) {
      const uint32_t dice = rng() % 20;
      if (dice == 0) continue;
      // Values from 1000 up occur nowhere in a, so these lines can't match.
      if (dice == 1) b.push_back(1000 + rng() % 50);
      if (dice == 2) b.push_back(rng() % 3);
      b.push_back(x);
    }
    const std::string text_a = TextOf(a), text_b = TextOf(b);
    const std::string diff = UnifiedDiff(text_a, text_b, "a/f", "b/f");
    EXPECT_EQ(Apply(text_a, diff), text_b);
    if (text_a == text_b) continue;
    // No valid diff removes fewer lines than this. The next check allows three more: with 190 of
    // 200 lines in common, 10 to 13 may go.
    EXPECT_LE(a.size() - LongestCommon(a, b), Removed(diff));
    EXPECT_LE(Removed(diff), a.size() - LongestCommon(a, b) + 3);
  }
}

TEST(UnifiedDiff, ReorderedOrUnrelatedTextsStillGiveAValidDiff) {
  std::mt19937 rng(3);
  // Four values repeat constantly, while a million leave few lines in common. Only validity is
  // checked, since LongestCommon would need some 400 million table cells here.
  for (uint32_t alphabet : {4u, 1000000u}) {
    std::vector<uint32_t> a(20000), b(20000);
    for (uint32_t& x : a) x = rng() % alphabet;
    for (uint32_t& x : b) x = rng() % alphabet;
    const std::string text_a = TextOf(a), text_b = TextOf(b);
    EXPECT_EQ(Apply(text_a, UnifiedDiff(text_a, text_b, "a/f", "b/f")), text_b);
  }
}

}  // namespace
}  // namespace prask
