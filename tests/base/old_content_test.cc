// The one reading of a file's old content that the maker of the new
// content and the comparison share: both see every byte, in any order of
// reading, however far apart they get.
#include "src/base/old_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_lines.h"
#include "tests/testing/text_lines.h"

#if defined(__SANITIZE_ADDRESS__)
#define PRASK_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRASK_OWN_ALLOCATOR 1
#endif
#endif
// The heap's figures come from glibc, unless a sanitizer brings its own
// allocator.
#if defined(__GLIBC__) && !defined(PRASK_OWN_ALLOCATOR)
#define PRASK_GLIBC_HEAP 1
#include <malloc.h>
#endif

namespace prask {
namespace {

// Serves `data` in reads of at most `piece` bytes, and fails once
// `fail_after` bytes were given (never when negative).
class StringReader : public ByteReader {
 public:
  StringReader(const std::string* data, size_t piece, long fail_after)
      : data_(data), piece_(piece), fail_after_(fail_after) {}
  Status Read(char* buffer, size_t size, size_t* count) override {
    if (fail_after_ >= 0 && pos_ >= static_cast<size_t>(fail_after_)) return Status::Error("Input/output error");
    *count = std::min({size, piece_, data_->size() - pos_});
    std::memcpy(buffer, data_->data() + pos_, *count);
    pos_ += *count;
    return Status::Ok();
  }

 private:
  const std::string* data_;
  size_t piece_;
  long fail_after_;
  size_t pos_ = 0;
};

// An old content served from `data`, with the number of times it was opened.
struct Source {
  explicit Source(std::string bytes, size_t piece_size = 1 << 16, long fail_after_bytes = -1)
      : data(std::move(bytes)), piece(piece_size), fail_after(fail_after_bytes) {}
  OldContent::Opener Opener() {
    return [this](std::unique_ptr<ByteReader>* reader) {
      ++opened;
      *reader = std::make_unique<StringReader>(&data, piece, fail_after);
      return Status::Ok();
    };
  }
  std::string data;
  size_t piece;
  long fail_after;
  int opened = 0;
};

// Lines of varied length, some long, up to `size` bytes.
std::string Text(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    text += "key" + std::to_string(i) + "=" + std::string(static_cast<size_t>(i * 37 % 300), 'v') + "\r\n";
  }
  text.resize(size);
  return text;
}

// How the maker of the new content reads the old lines, relative to the
// comparison of what it writes.
enum class Maker {
  kNone,         // it does not read them (/n, a group file)
  kReadsFirst,   // all of them before anything is written (the comparison far behind)
  kInStep,       // a line, then that line written (an unchanged pass)
  kWritesFirst,  // everything written before it reads (the comparison far ahead)
};

struct Outcome {
  bool same;
  std::vector<std::string> lines;
  Status read;
};

// Writes `written` in pieces the size of the old lines, reading the old
// lines as `maker` says.
Outcome Compare(Source& source, Maker maker, const std::string& written) {
  OldContent old(source.Opener());
  LineReader* lines = nullptr;
  Outcome run;
  if (maker != Maker::kNone) {
    EXPECT_TRUE(old.OpenLines(&lines).ok);
  }
  std::string line;
  auto read_line = [&] {
    if (!lines->ReadLine(&line)) return false;
    run.lines.push_back(line);
    return true;
  };
  if (maker == Maker::kReadsFirst) {
    while (read_line()) {
    }
  }
  if (maker == Maker::kInStep) {
    size_t at = 0;
    while (read_line()) {
      const size_t n = std::min(line.size() + 2, written.size() - at);
      old.Compare(std::string_view(written).substr(at, n));
      at += n;
    }
    old.Compare(std::string_view(written).substr(at));
  } else {
    for (size_t at = 0; at < written.size(); at += 5000) old.Compare(std::string_view(written).substr(at, 5000));
  }
  if (maker == Maker::kWritesFirst) {
    while (read_line()) {
    }
  }
  run.same = old.Same();
  if (lines != nullptr) run.read = lines->status();
  old.Close();
  return run;
}

TEST(OldContentTest, TheMakerAndTheComparisonEachSeeTheWholeContent) {
  const size_t far = OldContent::kMaxHeld * 3 + 7;
  const size_t sizes[] = {0, 1, (1 << 16) - 1, 1 << 16, (1 << 16) + 1, far};
  struct Change {
    const char* name;
    std::string (*make)(const std::string& old);
  } changes[] = {
      {"the same", [](const std::string& old) { return old; }},
      {"first byte", [](const std::string& old) { return old.empty() ? std::string("x") : "#" + old.substr(1); }},
      {"middle byte",
       [](const std::string& old) {
         std::string changed = old.empty() ? std::string("x") : old;
         if (!old.empty()) changed[old.size() / 2] ^= 1;
         return changed;
       }},
      {"last byte",
       [](const std::string& old) { return old.empty() ? std::string("x") : old.substr(0, old.size() - 1) + "#"; }},
      {"one byte more", [](const std::string& old) { return old + "x"; }},
      {"one byte less", [](const std::string& old) { return old.empty() ? std::string("x") : old.substr(1); }},
  };
  for (size_t size : sizes) {
    for (Maker maker : {Maker::kNone, Maker::kReadsFirst, Maker::kInStep, Maker::kWritesFirst}) {
      for (const Change& change : changes) {
        SCOPED_TRACE(std::to_string(size) + " bytes, maker " + std::to_string(static_cast<int>(maker)) + ", " +
                     change.name);
        Source source(Text(size), 4096);
        const std::string written = change.make(source.data);
        Outcome run = Compare(source, maker, written);
        EXPECT_EQ(run.same, written == source.data);
        if (maker != Maker::kNone) {
          EXPECT_TRUE(run.read.ok);
          EXPECT_EQ(run.lines, SplitTextLines(source.data));
        }
        // The content is read once while the two stay near each other; a
        // comparison that gets further apart than the bound reads on by
        // itself.
        if (maker == Maker::kNone || maker == Maker::kInStep || size <= OldContent::kMaxHeld) {
          EXPECT_EQ(source.opened, 1);
        } else {
          EXPECT_LE(source.opened, 2);
        }
      }
    }
  }
}

TEST(OldContentTest, AReadFailureIsADifferenceAndTheMakersFailure) {
  for (long fail_after : {0L, 100L, 70000L}) {
    SCOPED_TRACE(fail_after);
    Source source(Text(200000), 4096, fail_after);
    Outcome run = Compare(source, Maker::kInStep, source.data);
    EXPECT_FALSE(run.same);
    EXPECT_FALSE(run.read.ok);
    EXPECT_EQ(run.read.error, "Input/output error");
    Source compared(Text(200000), 4096, fail_after);
    EXPECT_FALSE(Compare(compared, Maker::kNone, compared.data).same);
    // Once the contents differ, the maker reads on alone: its failure still
    // shows.
    for (Maker maker : {Maker::kInStep, Maker::kWritesFirst}) {
      Source changed(Text(200000), 4096, fail_after);
      Outcome alone = Compare(changed, maker, "#" + changed.data.substr(1));
      EXPECT_FALSE(alone.same);
      EXPECT_EQ(alone.read.error, "Input/output error");
    }
  }
}

TEST(OldContentTest, AContentThatCannotBeOpened) {
  OldContent old([](std::unique_ptr<ByteReader>*) { return Status::Error("Permission denied"); });
  LineReader* lines = nullptr;
  Status opened = old.OpenLines(&lines);
  EXPECT_EQ(opened.error, "Permission denied");
  EXPECT_EQ(lines, nullptr);
  old.Compare("");
  EXPECT_FALSE(old.Same()) << "an old content that cannot be read is no proof of sameness";
}

#ifdef PRASK_GLIBC_HEAP

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The comparison falls behind by a whole large file: memory stays within
// the bound, a few blocks, and the line reader's buffer.
TEST(OldContentTest, MemoryStaysFlatWhenTheTwoAreFarApart) {
  Source source(Text(size_t{64} << 20));
  const size_t before = HeapInUse();
  size_t peak = before;
  {
    OldContent old([&](std::unique_ptr<ByteReader>* reader) {
      *reader = std::make_unique<StringReader>(&source.data, 1 << 16, -1);
      return Status::Ok();
    });
    LineReader* lines = nullptr;
    ASSERT_TRUE(old.OpenLines(&lines).ok);
    std::string_view line;
    size_t count = 0;
    while (lines->ReadLineView(&line)) {
      if (++count % 1000 == 0) peak = std::max(peak, HeapInUse());
    }
    old.Compare(source.data);
    peak = std::max(peak, HeapInUse());
    EXPECT_TRUE(old.Same());
  }
  EXPECT_LT(peak - before, OldContent::kMaxHeld + (size_t{1} << 20));
}

#endif

}  // namespace
}  // namespace prask
