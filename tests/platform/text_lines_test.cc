// The line reader against the line rules written out plainly, on random
// bytes handed over in reads of random sizes.
#include <cstring>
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
          if (pick(40) == 0) data += std::string(70000 + pick(70000), 'L');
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

// A reader that has no view of its own serves ReadLineView from ReadLine.
TEST(TextLineReader, ReadLineViewFallsBackOnReadLine) {
  class Numbers : public LineReader {
   public:
    bool ReadLine(std::string* line) override {
      if (next_ == 3) return false;
      *line = std::to_string(next_++);
      return true;
    }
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
