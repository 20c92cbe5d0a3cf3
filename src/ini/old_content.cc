/*
 * Learns about an old text file in two independent ways. One scan reads it block by block up to a
 * 0x1A byte and gathers flags and line-end counts, from which the prevailing line end is chosen.
 * The output wrapper instead reads the old bytes in step with each write, and its verdict is asked
 * for after the last one.
 */
#include "src/ini/old_content.h"

#include <algorithm>
#include <cstring>

#include "platform/text_lines.h"

namespace prask {
namespace {

constexpr size_t kBlockSize = 1 << 16;
constexpr char kEndOfData = '\x1A';

}  // namespace

Status ScanOldText(FileSystem& fs, const std::string& path, OldText* text, bool count_line_ends) {
  *text = OldText();
  std::unique_ptr<ByteReader> reader;
  Status opened = fs.OpenBytes(path, &reader);
  if (!opened.ok) return opened;
  std::vector<char> buffer(kBlockSize);
  // Lives across all blocks, since a CR LF may be split between two reads.
  LineEndCounter line_ends;
  for (;;) {
    size_t count = 0;
    Status read = reader->Read(buffer.data(), buffer.size(), &count);
    if (!read.ok) return read;
    const char* data = buffer.data();
    const char* end_of_data = count == 0 ? nullptr : static_cast<const char*>(std::memchr(data, kEndOfData, count));
    // With "ab", 0x1A, "cd" in the block, size is 2 and the rest is ignored.
    const size_t size = end_of_data != nullptr ? static_cast<size_t>(end_of_data - data) : count;
    if (!text->HasNul && std::memchr(data, '\0', size) != nullptr) text->HasNul = true;
    if (!text->HasLf && std::memchr(data, '\n', size) != nullptr) text->HasLf = true;
    if (!text->HasCr && std::memchr(data, '\r', size) != nullptr) text->HasCr = true;
    if (count_line_ends) line_ends.Add(std::string_view(data, size));
    if (count == 0 || end_of_data != nullptr) {
      text->CrLfEnds = line_ends.CrLf();
      text->LfEnds = line_ends.Lf();
      text->CrEnds = line_ends.Cr();
      return Status::Ok();
    }
  }
}

std::string_view MostUsedLineEnd(const OldText& text) {
  if (text.CrLfEnds >= text.LfEnds && text.CrLfEnds >= text.CrEnds) return "\r\n";
  return text.LfEnds >= text.CrEnds ? "\n" : "\r";
}

ComparingOutput::ComparingOutput(OutputFile& out, std::unique_ptr<ByteReader> old)
    : out_(out), old_(std::move(old)), buffer_(kBlockSize) {}

Status ComparingOutput::Write(std::string_view data) {
  // A write of 100000 bytes is compared as 65536 and then 34464; a difference ends only the
  // comparing, and the output still gets everything.
  for (std::string_view rest = data; same_ && !rest.empty();) {
    const size_t size = std::min(rest.size(), buffer_.size());
    if (ReadOld(size) != size || std::memcmp(buffer_.data(), rest.data(), size) != 0) same_ = false;
    rest.remove_prefix(size);
  }
  return out_.Write(data);
}

// Uses up one old byte, so no write may follow.
bool ComparingOutput::Same() { return same_ && ReadOld(1) == 0; }

size_t ComparingOutput::ReadOld(size_t size) {
  size_t got = 0;
  while (got < size) {
    size_t count = 0;
    if (!old_->Read(buffer_.data() + got, size - got, &count).ok) {
      same_ = false;
      return got;
    }
    if (count == 0) break;
    got += count;
  }
  return got;
}

}  // namespace prask
