#include "platform/text_lines.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace prask {
namespace {

constexpr size_t kBlockSize = 1 << 16;
constexpr char kEndOfData = 0x1A;

class BlockLineReader : public LineReader {
 public:
  explicit BlockLineReader(ByteSource source) : source_(std::move(source)), buffer_(kBlockSize) {}

  bool ReadLine(std::string* line) override {
    std::string_view view;
    if (!ReadLineView(&view)) {
      line->clear();
      return false;
    }
    line->assign(view.data(), view.size());
    return true;
  }

  // A line is consumed only once its end is in the buffer, so that it stands
  // there whole; Fill keeps the unread bytes and grows the buffer for a line
  // longer than it.
  bool ReadLineView(std::string_view* line) override {
    if (!started_) {
      started_ = true;
      SkipByteOrderMark();
    }
    too_long_ = false;
    if (skipping_) SkipRestOfLine();
    if (lf_after_cr_) {
      // CR LF is one line end; the LF is stepped over here, after the line
      // before it has been used, as reading on may move the buffer.
      lf_after_cr_ = false;
      if (pos_ == end_) Fill();
      if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
    }
    size_t scan = pos_;  // [pos_, scan) holds no line end
    for (;;) {
      if (scan == end_) {
        const size_t scanned = scan - pos_;
        Fill();
        scan = pos_ + scanned;
        if (scan == end_) {
          // A last line without a line end counts; an empty tail does not.
          if (scanned == 0) return false;
          if (CutAtLimit(scanned, line)) return true;
          *line = std::string_view(buffer_.data() + pos_, scanned);
          pos_ = end_;
          return true;
        }
      }
      const size_t stop = std::min({Next('\n', &lf_, scan), Next('\r', &cr_, scan), Next(kEndOfData, &sub_, scan)});
      if (CutAtLimit(stop - pos_, line)) return true;
      if (stop == end_) {
        scan = end_;
        continue;
      }
      *line = std::string_view(buffer_.data() + pos_, stop - pos_);
      const char c = buffer_[stop];
      if (c == kEndOfData) {
        at_end_ = true;
        end_ = stop;
        const bool have_bytes = stop > pos_;
        pos_ = stop;
        return have_bytes;
      }
      pos_ = stop + 1;
      // A CR on its own ends the line as well.
      if (c == '\r') lf_after_cr_ = true;
      return true;
    }
  }

  bool HadByteOrderMark() const override { return had_bom_; }
  Status status() const override { return status_; }
  void LimitLineLength(size_t max_bytes) override { limit_ = max_bytes; }
  bool LineTooLong() const override { return too_long_; }

 private:
  // A line of `size` bytes so far (its end not yet seen, or at pos_ +
  // size) that is over the limit is given cut, and its rest skipped on
  // the next read.
  bool CutAtLimit(size_t size, std::string_view* line) {
    if (limit_ == 0 || size <= limit_) return false;
    *line = std::string_view(buffer_.data() + pos_, limit_ + 1);
    pos_ += limit_ + 1;
    too_long_ = true;
    skipping_ = true;
    return true;
  }

  // Drops the bytes up to the end of a line cut at the limit, its line end
  // too, however many they are.
  void SkipRestOfLine() {
    skipping_ = false;
    for (;;) {
      if (pos_ == end_ && !Fill()) return;
      const size_t stop = std::min({Next('\n', &lf_, pos_), Next('\r', &cr_, pos_), Next(kEndOfData, &sub_, pos_)});
      if (stop == end_) {
        pos_ = end_;
        continue;
      }
      const char c = buffer_[stop];
      if (c == kEndOfData) {
        at_end_ = true;
        end_ = pos_ = stop;
        return;
      }
      pos_ = stop + 1;
      if (c == '\r') lf_after_cr_ = true;
      return;
    }
  }

  // Where the next `byte` at or after `from` is, end_ when none; *next keeps
  // the answer of an earlier search, which holds while it lies at or after
  // `from`, so that each byte of a buffer is searched at most once for each
  // kind of line end (kUnknown after the buffer moved).
  size_t Next(char byte, size_t* next, size_t from) {
    if (*next != kUnknown && *next >= from) return *next;
    const void* found = std::memchr(buffer_.data() + from, byte, end_ - from);
    *next = found == nullptr ? end_ : static_cast<size_t>(static_cast<const char*>(found) - buffer_.data());
    return *next;
  }

  // Makes bytes available at pos_; keeps unread bytes. False at the end.
  bool Fill() {
    if (at_end_) return false;
    lf_ = cr_ = sub_ = kUnknown;
    if (pos_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.Grow();
    long n = source_(buffer_.data() + end_, buffer_.size() - end_, &status_);
    if (n <= 0) {
      at_end_ = true;
      return pos_ < end_;
    }
    end_ += static_cast<size_t>(n);
    return true;
  }

  void SkipByteOrderMark() {
    while (end_ - pos_ < 3 && !at_end_) {
      if (!Fill()) break;
    }
    if (end_ - pos_ >= 3 && std::memcmp(buffer_.data() + pos_, "\xEF\xBB\xBF", 3) == 0) {
      pos_ += 3;
      had_bom_ = true;
    }
  }

  static constexpr size_t kUnknown = static_cast<size_t>(-1);

  // Bytes that are not set to zero first: each is read into before it is
  // looked at, and a small file touches only the pages it fills.
  class Buffer {
   public:
    explicit Buffer(size_t size) : bytes_(new char[size]), size_(size) {}
    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    char operator[](size_t i) const { return bytes_[i]; }
    // Twice the room; the bytes stay.
    void Grow() {
      std::unique_ptr<char[]> bigger(new char[2 * size_]);
      std::memcpy(bigger.get(), bytes_.get(), size_);
      bytes_ = std::move(bigger);
      size_ *= 2;
    }

   private:
    std::unique_ptr<char[]> bytes_;
    size_t size_;
  };

  ByteSource source_;
  Buffer buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  // The places of the next LF, CR and 0x1A (see Next).
  size_t lf_ = kUnknown;
  size_t cr_ = kUnknown;
  size_t sub_ = kUnknown;
  bool lf_after_cr_ = false;  // the last line ended with a CR: an LF right after it belongs to it
  size_t limit_ = 0;          // the longest line held whole; 0: any
  bool too_long_ = false;     // the line just given was cut at the limit
  bool skipping_ = false;     // the rest of a line cut at the limit is still to be skipped
  bool at_end_ = false;
  bool started_ = false;
  bool had_bom_ = false;
  Status status_;
};

}  // namespace

std::unique_ptr<LineReader> MakeLineReader(ByteSource source) {
  return std::make_unique<BlockLineReader>(std::move(source));
}

std::unique_ptr<LineReader> MakeStringLineReader(std::string data) {
  auto holder = std::make_shared<std::string>(std::move(data));
  auto offset = std::make_shared<size_t>(0);
  return MakeLineReader([holder, offset](char* buffer, size_t size, Status*) -> long {
    size_t n = std::min(size, holder->size() - *offset);
    std::memcpy(buffer, holder->data() + *offset, n);
    *offset += n;
    return static_cast<long>(n);
  });
}

std::vector<std::string> SplitTextLines(std::string_view data) {
  std::vector<std::string> lines;
  auto reader = MakeStringLineReader(std::string(data));
  std::string line;
  while (reader->ReadLine(&line)) lines.push_back(line);
  return lines;
}

}  // namespace prask
