#include "platform/text_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace prask {
namespace {

// Large enough that a run of lines written as they stand is handed to the
// system in one call, without a copy into the file's buffer.
constexpr size_t kBlockSize = 1 << 18;
constexpr char kEndOfData = 0x1A;

bool EndsLineOrData(char c) { return c == '\n' || c == '\r' || c == kEndOfData; }

// The first place in [from, end) of `data` that holds an LF, a CR or a
// 0x1A, or `end`.
size_t FindLineEnd(const char* data, size_t from, size_t end) {
  while (from < end && !EndsLineOrData(data[from])) ++from;
  return from;
}

// Bit j set when byte j of the 64 at `data` is an LF, a CR or a 0x1A.
uint64_t LineEndBits(const char* data) {
  uint64_t bits = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i mark = _mm_set1_epi8(kEndOfData);
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)), _mm_cmpeq_epi8(bytes, mark));
    bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(hits))) << (16 * k);
  }
#else
  for (int j = 0; j < 64; ++j) {
    if (EndsLineOrData(data[j])) bits |= uint64_t{1} << j;
  }
#endif
  return bits;
}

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

  bool ReadLineView(std::string_view* line) override {
    too_long_ = false;
    if (skipping_) SkipRestOfLine();
    RawLine raw;
    if (Read(&raw, /*hold=*/false) != RawRead::kLine) return false;
    *line = raw.text;
    return true;
  }

  // Most lines end well inside the buffer: handed out at once.
  RawRead ReadRawLine(RawLine* line) override {
    if (started_) {
      const size_t stop = NextLineEnd(pos_);
      if (stop + 1 < end_ && buffer_[stop] != kEndOfData) {
        const size_t after = buffer_[stop] == '\r' && buffer_[stop + 1] == '\n' ? stop + 2 : stop + 1;
        return Hand(line, stop, after, /*hold=*/true);
      }
    }
    return Read(line, /*hold=*/true);
  }

  bool SkipTo(const char* line_start) override {
    if (!handed_ || line_start < buffer_.data() + pos_ || line_start > buffer_.data() + end_) return false;
    pos_ = static_cast<size_t>(line_start - buffer_.data());
    return true;
  }

  bool ReadAfterData(std::string_view* block) override {
    if (!ended_at_mark_) return false;
    if (!after_data_begun_) {
      after_data_begun_ = true;
      // The mark and what was read with it are still in the buffer.
      *block = std::string_view(buffer_.data() + end_, read_end_ - end_);
      return true;
    }
    if (source_done_) return false;
    const long n = source_(buffer_.data(), buffer_.size(), &status_);
    if (n <= 0) {
      source_done_ = true;
      return false;
    }
    *block = std::string_view(buffer_.data(), static_cast<size_t>(n));
    return true;
  }

  bool HadByteOrderMark() const override { return had_bom_; }
  Status status() const override { return status_; }
  void LimitLineLength(size_t max_bytes) override { limit_ = max_bytes; }
  bool LineTooLong() const override { return too_long_; }

 private:
  // A line is handed out only once its end is in the buffer (for a CR, with
  // the byte after it, which may be its LF), so that it stands there whole
  // with its line end. Fill keeps the unread bytes and grows the buffer for
  // a line longer than it. With `hold`, the lines handed out stay where they
  // are until kMoving has told so.
  RawRead Read(RawLine* line, bool hold) {
    if (!started_) {
      started_ = true;
      SkipByteOrderMark();
    }
    size_t scan = pos_;  // [pos_, scan) holds no line end
    for (;;) {
      if (scan == end_) {
        if (at_end_) {
          // A last line without a line end counts; an empty tail does not.
          if (scan == pos_) return RawRead::kEnd;
          return Hand(line, end_, end_, hold);
        }
        if (hold && handed_) return Moving();
        // A line over the limit is cut before the buffer would grow for it.
        if (!hold && OverLimit(scan)) return Cut(line);
        const size_t scanned = scan - pos_;
        Fill();
        scan = pos_ + scanned;
        continue;
      }
      const size_t stop = NextLineEnd(scan);
      if (stop == end_) {
        scan = end_;
        continue;
      }
      const char c = buffer_[stop];
      if (c == kEndOfData) {
        ended_at_mark_ = true;
        at_end_ = true;
        read_end_ = end_;
        end_ = stop;
        scan = stop;
        continue;
      }
      if (c == '\r' && stop + 1 == end_ && !at_end_) {
        // Whether an LF follows (CR LF is one line end) is told by the next
        // bytes.
        if (hold && handed_) return Moving();
        const size_t scanned = stop - pos_;
        Fill();
        scan = pos_ + scanned;
        continue;
      }
      const size_t after = c == '\r' && stop + 1 < end_ && buffer_[stop + 1] == '\n' ? stop + 2 : stop + 1;
      return Hand(line, stop, after, hold);
    }
  }

  // Hands out the line from pos_ to `stop`, its line end from `stop` to
  // `after`.
  RawRead Hand(RawLine* line, size_t stop, size_t after, bool hold) {
    if (!hold && OverLimit(stop)) return Cut(line);
    line->text = std::string_view(buffer_.data() + pos_, stop - pos_);
    line->end = std::string_view(buffer_.data() + stop, after - stop);
    line->held_end = buffer_.data() + end_;
    pos_ = after;
    handed_ = hold;
    return RawRead::kLine;
  }

  RawRead Moving() {
    handed_ = false;
    return RawRead::kMoving;
  }

  // True when the line from pos_ to `stop` (so far) is longer than the
  // limit.
  bool OverLimit(size_t stop) const { return limit_ != 0 && stop - pos_ > limit_; }

  // Hands out the first limit_ + 1 bytes of a line over the limit; the rest
  // of it is skipped on the next read.
  RawRead Cut(RawLine* line) {
    line->text = std::string_view(buffer_.data() + pos_, limit_ + 1);
    line->end = std::string_view();
    pos_ += limit_ + 1;
    too_long_ = true;
    skipping_ = true;
    return RawRead::kLine;
  }

  // Drops the bytes up to the end of a line cut at the limit, its line end
  // too, however many they are: the buffer is refilled, never grown.
  void SkipRestOfLine() {
    skipping_ = false;
    for (;;) {
      const size_t stop = pos_ < end_ ? NextLineEnd(pos_) : end_;
      if (stop == end_) {
        pos_ = end_;
        if (at_end_) return;
        Fill();
        continue;
      }
      const char c = buffer_[stop];
      if (c == kEndOfData) {
        ended_at_mark_ = true;
        at_end_ = true;
        read_end_ = end_;
        end_ = pos_ = stop;
        return;
      }
      if (c == '\r' && stop + 1 == end_ && !at_end_) {
        // Whether an LF follows is told by the next bytes.
        pos_ = stop;
        Fill();
        continue;
      }
      pos_ = c == '\r' && stop + 1 < end_ && buffer_[stop + 1] == '\n' ? stop + 2 : stop + 1;
      return;
    }
  }

  // Where the first LF, CR or 0x1A at or after `from` is, end_ when none.
  // Lines are short: rather than a call of memchr for each kind of byte,
  // which would cost more than the line, the places of all three are found
  // for 64 bytes at a time, and the bits of the word last found are kept
  // for the lines that end in it.
  size_t NextLineEnd(size_t from) {
    size_t word = from & ~size_t{63};
    uint64_t bits;
    if (word == bits_at_) {
      bits = bits_;
    } else if (word + 64 <= end_) {
      bits = LineEndBits(buffer_.data() + word);
      bits_at_ = word;
      bits_ = bits;
    } else {
      return FindLineEnd(buffer_.data(), from, end_);
    }
    bits &= ~uint64_t{0} << (from - word);
    while (bits == 0) {
      word += 64;
      if (word + 64 > end_) return FindLineEnd(buffer_.data(), word, end_);
      bits = LineEndBits(buffer_.data() + word);
      bits_at_ = word;
      bits_ = bits;
    }
    return word + static_cast<size_t>(__builtin_ctzll(bits));
  }

  // Makes more bytes available after the unread ones, which move to the
  // start of the buffer.
  void Fill() {
    if (at_end_) return;
    bits_at_ = kNoWord;
    if (pos_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    if (end_ == buffer_.size()) buffer_.Grow();
    long n = source_(buffer_.data() + end_, buffer_.size() - end_, &status_);
    if (n <= 0) {
      source_done_ = true;
      at_end_ = true;
      return;
    }
    end_ += static_cast<size_t>(n);
  }

  void SkipByteOrderMark() {
    while (end_ - pos_ < 3 && !at_end_) Fill();
    if (end_ - pos_ >= 3 && std::memcmp(buffer_.data() + pos_, "\xEF\xBB\xBF", 3) == 0) {
      pos_ += 3;
      had_bom_ = true;
    }
  }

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
  size_t end_ = 0;  // of the bytes read, or of the data once a 0x1A ended it
  // The bits of LineEndBits for the 64 bytes from bits_at_ (kNoWord: none
  // since the buffer last moved).
  static constexpr size_t kNoWord = ~size_t{0};
  size_t bits_at_ = kNoWord;
  uint64_t bits_ = 0;
  bool at_end_ = false;       // no data after end_
  bool source_done_ = false;  // the source gave its last byte (or failed)
  bool handed_ = false;       // lines are held in the buffer (ReadRawLine)
  bool started_ = false;
  bool had_bom_ = false;
  // A 0x1A byte at end_ ended the data; the bytes read after it end at
  // read_end_.
  bool ended_at_mark_ = false;
  bool after_data_begun_ = false;
  size_t read_end_ = 0;
  size_t limit_ = 0;       // the longest line held whole; 0: any
  bool too_long_ = false;  // the line just given was cut at the limit
  bool skipping_ = false;  // the rest of a line cut at the limit is still to be skipped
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

namespace {

#if defined(__SSE2__)
// The sum of the sixteen byte counts of `counts`.
size_t SumOfBytes(__m128i counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
}
#endif

}  // namespace

// A CR LF is a CR whose next byte is an LF. Where the processor can, the
// bytes are compared sixteen at a time, each with the byte before it, and
// the matches counted in bytes, 255 rounds at most before they are added up.
void LineEndCounter::Add(std::string_view bytes) {
  const char* data = bytes.data();
  const size_t size = bytes.size();
  size_t i = 0;
  auto one = [&](char c) {
    if (c == '\n') {
      ++lf_;
      if (cr_before_) ++pairs_;
    }
    if (c == '\r') ++cr_;
    cr_before_ = c == '\r';
  };
  if (size == 0) return;
  one(data[i++]);
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (i + 16 <= size) {
    __m128i lf_counts = _mm_setzero_si128();
    __m128i cr_counts = _mm_setzero_si128();
    __m128i pair_counts = _mm_setzero_si128();
    const size_t stop = std::min(size, i + 16 * 255);
    for (; i + 16 <= stop; i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1));
      const __m128i is_lf = _mm_cmpeq_epi8(here, lf);
      lf_counts = _mm_sub_epi8(lf_counts, is_lf);
      cr_counts = _mm_sub_epi8(cr_counts, _mm_cmpeq_epi8(here, cr));
      pair_counts = _mm_sub_epi8(pair_counts, _mm_and_si128(_mm_cmpeq_epi8(before, cr), is_lf));
    }
    lf_ += SumOfBytes(lf_counts);
    cr_ += SumOfBytes(cr_counts);
    pairs_ += SumOfBytes(pair_counts);
  }
  cr_before_ = data[i - 1] == '\r';
#endif
  for (; i < size; ++i) one(data[i]);
}

}  // namespace prask
