// The old content of a file being rewritten, read once for the two that
// look at it: the maker of the new content (the INI pass reads the old
// lines) and the comparison of the new content with the old, which tells
// whether the file needs replacing at all. What one of them has read and
// the other not yet is held in memory, up to a bound: a comparison that
// falls further behind (the pass reading a large section it deletes, say)
// or runs further ahead reads on by itself from where it stands, so memory
// stays flat whatever the size of the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace prask {

class OldContent {
 public:
  // Opens the old content for reading from its start. Called when the
  // content is first read, and once more for a comparison that goes on by
  // itself.
  using Opener = std::function<Status(std::unique_ptr<ByteReader>* reader)>;

  // The most bytes held for the one of the two that is behind.
  static constexpr size_t kMaxHeld = 1 << 18;

  explicit OldContent(Opener open);
  OldContent(const OldContent&) = delete;
  OldContent& operator=(const OldContent&) = delete;

  // Stores in *lines the old content as lines (LineReader's rules), for the
  // maker of the new content. Call it before the first Compare, at most
  // once; the reader lives until Close. Fails when the content cannot be
  // opened; a failure while reading shows in the reader's status().
  Status OpenLines(LineReader** lines);

  // Compares `data`, the next bytes of the new content, with the next bytes
  // of the old. Reading for the comparison stops at the first difference.
  void Compare(std::string_view data);

  // True when everything compared equals the whole old content byte for
  // byte. A failure to open or read the old content counts as a difference.
  bool Same();

  // Closes the files it reads (a file that is open cannot be replaced on
  // Windows). The line reader must not be used afterwards, nor Same.
  void Close();

 private:
  // The shared reading, opened on first use.
  bool OpenShared();
  // Reads one more block of the shared reading into held_; false at its
  // end or when it failed (status_).
  bool Fill();
  // The source of the maker's line reader.
  long ReadForMaker(char* buffer, size_t size, Status* error);
  // Stores in *next up to `size` of the old bytes at compare_at_; an empty
  // *next at the end. False when reading failed.
  bool NextForComparison(size_t size, std::string_view* next);
  // The comparison's own reading, from where it stands.
  bool ReadOwn(size_t size, std::string_view* next);
  // Drops the held bytes that neither needs any more, and sends a
  // comparison that got too far from the maker on by itself.
  void Trim();

  // Bytes dropped at the front, read into room that is not set to zero
  // first.
  class Held {
   public:
    const char* data() const { return bytes_.get() + begin_; }
    size_t size() const { return end_ - begin_; }
    // Room for `size` more bytes at the end, to be kept with Added; the
    // bytes held stay.
    char* Room(size_t size);
    void Added(size_t count) { end_ += count; }
    void DropFront(size_t count);
    void Clear();

   private:
    std::unique_ptr<char[]> bytes_;
    size_t capacity_ = 0;
    size_t begin_ = 0;
    size_t end_ = 0;
  };

  uint64_t held_end() const { return held_from_ + held_.size(); }
  bool comparing_from_held() const { return same_ && !on_own_; }

  Opener open_;
  std::unique_ptr<ByteReader> shared_;
  bool opened_ = false;
  bool at_end_ = false;
  Status status_;  // of opening and reading the shared reading; a failure sticks
  Held held_;
  uint64_t held_from_ = 0;  // the offset in the old content of held_.data()[0]

  std::unique_ptr<LineReader> lines_;
  bool maker_reads_ = false;
  uint64_t maker_at_ = 0;

  bool same_ = true;
  bool on_own_ = false;
  uint64_t compare_at_ = 0;
  std::unique_ptr<ByteReader> own_;
  std::vector<char> own_buffer_;
};

}  // namespace prask
