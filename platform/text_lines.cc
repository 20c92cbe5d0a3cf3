#include "platform/text_lines.h"

#include <cstring>

namespace prask {
namespace {

constexpr size_t kBlockSize = 1 << 16;
constexpr char kEndOfData = 0x1A;

// The first `byte` in [begin, end), or end.
const char* FindByte(const char* begin, const char* end, char byte) {
  const void* found = std::memchr(begin, byte, static_cast<size_t>(end - begin));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

class BlockLineReader : public LineReader {
 public:
  explicit BlockLineReader(ByteSource source) : source_(std::move(source)), buffer_(kBlockSize) {}

  bool ReadLine(std::string* line) override {
    line->clear();
    if (!started_) {
      started_ = true;
      SkipByteOrderMark();
    }
    bool have_bytes = false;
    for (;;) {
      if (pos_ == end_ && !Fill()) {
        // A last line without a line end counts; an empty tail does not.
        return have_bytes;
      }
      const char* begin = buffer_.data() + pos_;
      const char* stop = buffer_.data() + end_;
      // The next LF bounds the search for the rarer CR and 0x1A. It is
      // remembered, so that a file without LF (bare CR line ends) is not
      // searched to the end of the buffer for every line.
      if (!lf_known_ || lf_ < pos_) {
        lf_ = static_cast<size_t>(FindByte(begin, stop, '\n') - buffer_.data());
        lf_known_ = true;
      }
      const char* p = FindByte(begin, buffer_.data() + lf_, '\r');
      p = FindByte(begin, p, kEndOfData);
      line->append(begin, p);
      if (p > begin) have_bytes = true;
      pos_ = static_cast<size_t>(p - buffer_.data());
      if (p == stop) continue;
      char c = *p;
      if (c == kEndOfData) {
        at_end_ = true;
        end_ = pos_;
        return have_bytes;
      }
      ++pos_;
      if (c == '\r') {
        // CR LF is one line end; a CR on its own ends the line as well.
        if (pos_ == end_) Fill();
        if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
      }
      return true;
    }
  }

  bool HadByteOrderMark() const override { return had_bom_; }
  Status status() const override { return status_; }

 private:
  // Makes bytes available at pos_; keeps unread bytes. False at the end.
  bool Fill() {
    if (at_end_) return false;
    lf_known_ = false;
    if (pos_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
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

  ByteSource source_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  size_t lf_ = 0;  // where the next LF at or after pos_ is, end_ when none (while lf_known_)
  bool lf_known_ = false;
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
