// The line reader against the line rules written out plainly, on random
// bytes handed over in reads of random sizes.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "platform/platform.h"
#include "platform/text_lines.h"

namespace prask {
namespace {

using Lines = std::vector<std::string>;

// Longer than the reader's block of 256 KB, so that it grows its buffer.
constexpr size_t kLongerThanABlock = (1 << 18) + 1000;

// The rules of LineReader, one byte at a time.
Lines ExpectedLines(std::string_view data) {
  if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
  Lines lines;
  std::string line;
  bool open = false;  // a line has begun since the last line end
  for (size_t i = 0; i < data.size(); ++i) {
    const char c = data[i];
    if (c == '\x1a') break;
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

TEST(TextLineReader, ReadsRandomBytesByTheLineRules) {
  std::mt19937 rng(19950505u);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Mostly letters, with every kind of line end, now and then a 0x1A, a
    // byte-order mark at the start, or a line longer than a read block.
    std::string data = pick(8) == 0 ? "\xEF\xBB\xBF" : "";
    const size_t pieces = pick(60);
    for (size_t i = 0; i < pieces; ++i) {
      switch (pick(12)) {
        case 0:
          data += '\n';
          break;
        case 1:
          data += '\r';
          break;
        case 2:
          data += "\r\n";
          break;
        case 3:
          if (pick(10) == 0) data += '\x1a';
          break;
        case 4:
          if (pick(40) == 0) data += std::string(kLongerThanABlock + pick(70000), 'L');
          break;
        default:
          data += static_cast<char>('a' + pick(3));
          break;
      }
    }
    // Reads of one byte put every line end at a block end at some point.
    const size_t most = pick(4) == 0 ? 1 : 1 + pick(200000);
    size_t offset = 0;
    auto reader = MakeLineReader([&](char* buffer, size_t size, Status*) -> long {
      const size_t n = std::min({size, most, data.size() - offset});
      std::memcpy(buffer, data.data() + offset, n);
      offset += n;
      return static_cast<long>(n);
    });
    Lines lines;
    for (;;) {
      // Both ways of reading follow the same rules, mixed in one file.
      if (pick(2) == 0) {
        std::string line;
        if (!reader->ReadLine(&line)) break;
        lines.push_back(line);
      } else {
        std::string_view line;
        if (!reader->ReadLineView(&line)) break;
        lines.emplace_back(line);
      }
    }
    EXPECT_EQ(lines, ExpectedLines(data));
    EXPECT_EQ(reader->HadByteOrderMark(), data.compare(0, 3, "\xEF\xBB\xBF") == 0);
    if (HasFailure()) return;
  }
}

// Raw lines give back every byte: the byte-order mark, each line with its
// own line end, and from a 0x1A on the rest of the file. The lines read
// since the last kMoving are still in place when it comes, reads of random
// sizes putting line ends and marks at block ends.
TEST(TextLineReader, RawLinesAndTheBytesAfterTheDataGiveBackTheFile) {
  std::mt19937 rng(19950506u);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const char* pieces[] = {"\n", "\r", "\r\n", "\x1a", "a", "b", " ", "\t", "\r\r\n", "\n\r"};
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string data = pick(8) == 0 ? "\xEF\xBB\xBF" : "";
    const size_t count = pick(80);
    for (size_t i = 0; i < count; ++i) {
      const size_t which = pick(std::size(pieces) + 1);
      if (which == std::size(pieces)) {
        if (pick(30) == 0) data += std::string(kLongerThanABlock + pick(70000), 'L');
      } else if (which != 3 || pick(6) == 0) {
        data += pieces[which];
      }
    }
    const size_t most = pick(4) == 0 ? 1 : 1 + pick(200000);
    size_t offset = 0;
    auto reader = MakeLineReader([&](char* buffer, size_t size, Status*) -> long {
      const size_t n = std::min({size, most, data.size() - offset});
      std::memcpy(buffer, data.data() + offset, n);
      offset += n;
      return static_cast<long>(n);
    });
    std::string again;
    Lines lines;
    std::vector<RawLine> held;  // since the last kMoving
    std::vector<std::string> held_copies;
    auto check_held = [&]() {
      for (size_t i = 0; i < held.size(); ++i) {
        ASSERT_EQ(std::string(held[i].text) + std::string(held[i].end), held_copies[i]) << "line " << i;
        ASSERT_EQ(held[i].text.data() + held[i].text.size(), held[i].end.data());
      }
      held.clear();
      held_copies.clear();
    };
    for (RawRead got; (got = reader->ReadRawLine(&held.emplace_back())) != RawRead::kEnd;) {
      if (got == RawRead::kMoving) {
        held.pop_back();
        check_held();
        continue;
      }
      const RawLine& line = held.back();
      held_copies.push_back(std::string(line.text) + std::string(line.end));
      again += held_copies.back();
      lines.emplace_back(line.text);
      EXPECT_TRUE(line.end.empty() || line.end == "\n" || line.end == "\r" || line.end == "\r\n");
    }
    held.pop_back();
    check_held();
    if (reader->HadByteOrderMark()) again.insert(0, "\xEF\xBB\xBF");
    std::string_view block;
    while (reader->ReadAfterData(&block)) again.append(block);
    EXPECT_EQ(lines, ExpectedLines(data));
    EXPECT_EQ(again, data);
    if (HasFailure()) return;
  }
}

// The counter tells the line ends apart as the reader does, whatever the
// pieces the bytes come in.
TEST(LineEndCounter, CountsTheLineEndsTheReaderFinds) {
  std::mt19937 rng(19950507u);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const char* pieces[] = {"\n", "\r", "\r\n", "\r\r\n", "\n\r", "a", "bc", " "};
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string data = "x";  // no byte-order mark
    const size_t count = pick(400);
    for (size_t i = 0; i < count; ++i) data += pieces[pick(std::size(pieces))];
    size_t crlf = 0, lf = 0, cr = 0;
    auto reader = MakeStringLineReader(data);
    RawLine line;
    for (RawRead got; (got = reader->ReadRawLine(&line)) != RawRead::kEnd;) {
      if (got != RawRead::kLine) continue;
      crlf += line.end == "\r\n";
      lf += line.end == "\n";
      cr += line.end == "\r";
    }
    LineEndCounter counter;
    for (size_t at = 0; at < data.size();) {
      const size_t n = std::min(data.size() - at, pick(4) == 0 ? 1 : pick(100));
      counter.Add(std::string_view(data).substr(at, n));
      at += n;
    }
    EXPECT_EQ(counter.CrLf(), crlf);
    EXPECT_EQ(counter.Lf(), lf);
    EXPECT_EQ(counter.Cr(), cr);
    if (HasFailure()) return;
  }
}

// A reader with a line limit gives a longer line cut, says so, and goes on
// after its line end; every other line is read as without a limit.
TEST(TextLineReader, ALineOverTheLimitIsCutAndItsRestSkipped) {
  struct Case {
    const char* name;
    std::string data;
    Lines lines;             // with "!" in front: the line was cut
    size_t block = 1 << 16;  // bytes the source hands out at a time
  } cases[] = {
      {"at the limit, not over it", "12345\nab\n", {"12345", "ab"}},
      {"one over", "123456\nab\n", {"!123456", "ab"}},
      {"far over, ended by CR LF", "123456789\r\nab", {"!123456", "ab"}},
      {"CR LF split by the source", "123456789\r\nab", {"!123456", "ab"}, 1},
      {"ended by a bare CR", "123456789\rab\r\n", {"!123456", "ab"}, 2},
      {"0x1A in the rest ends the data",
       "123456789\x1a"
       "ab\n",
       {"!123456"}},
      {"a last line without line end", "ab\n123456789", {"ab", "!123456"}, 3},
      {"two in a row", "1234567\n7654321\nok\n", {"!123456", "!765432", "ok"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t pos = 0;
    auto reader = MakeLineReader([&](char* buffer, size_t size, Status*) -> long {
      const size_t n = std::min({size, c.block, c.data.size() - pos});
      std::copy_n(c.data.data() + pos, n, buffer);
      pos += n;
      return static_cast<long>(n);
    });
    reader->LimitLineLength(5);
    Lines lines;
    std::string line;
    while (reader->ReadLine(&line)) lines.push_back((reader->LineTooLong() ? "!" : "") + line);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(TextLineReader, AnEndlessLineEndsWithTheSource) {
  // Far more than the reader's block: held whole, it would grow the buffer.
  const size_t length = size_t{64} << 20;
  size_t given = 0;
  const std::string tail = "\nnext\n";
  auto reader = MakeLineReader([&](char* buffer, size_t size, Status*) -> long {
    if (given >= length + tail.size()) return 0;
    const size_t n = std::min(size, length + tail.size() - given);
    for (size_t i = 0; i < n; ++i) buffer[i] = given + i < length ? 'x' : tail[given + i - length];
    given += n;
    return static_cast<long>(n);
  });
  reader->LimitLineLength(1022);
  std::string line;
  ASSERT_TRUE(reader->ReadLine(&line));
  EXPECT_TRUE(reader->LineTooLong());
  EXPECT_EQ(line, std::string(1023, 'x'));
  ASSERT_TRUE(reader->ReadLine(&line));
  EXPECT_FALSE(reader->LineTooLong());
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(reader->ReadLine(&line));
}

// A reader that has no view of its own serves ReadLineView from ReadLine.
TEST(TextLineReader, ReadLineViewFallsBackOnReadLine) {
  class Numbers : public LineReader {
   public:
    bool ReadLine(std::string* line) override {
      if (next_ == 3) return false;
      *line = std::to_string(next_++);
      return true;
    }
    RawRead ReadRawLine(RawLine*) override { return RawRead::kEnd; }
    bool ReadAfterData(std::string_view*) override { return false; }
    bool HadByteOrderMark() const override { return false; }
    Status status() const override { return Status::Ok(); }

   private:
    int next_ = 0;
  };
  Numbers reader;
  Lines lines;
  std::string_view line;
  while (reader.ReadLineView(&line)) lines.emplace_back(line);
  EXPECT_EQ(lines, (Lines{"0", "1", "2"}));
}

}  // namespace
}  // namespace prask
