#include "src/ini/old_content.h"

#include <algorithm>
#include <cstring>

namespace prask {
namespace {

constexpr size_t kBlockSize = 1 << 16;
constexpr char kEndOfData = '\x1A';

// Counts the line ends of `size` bytes at `data` into *text; *cr_before
// tells whether the byte before them was a CR, and tells it for the next
// bytes afterwards. Written for the compiler to vectorise.
void CountLineEnds(const char* data, size_t size, bool* cr_before, OldText* text) {
  if (size == 0) return;
  size_t lf = 0;
  size_t cr = 0;
  size_t cr_lf = *cr_before && data[0] == '\n' ? 1 : 0;
  for (size_t i = 0; i < size; ++i) {
    lf += data[i] == '\n';
    cr += data[i] == '\r';
  }
  for (size_t i = 1; i < size; ++i) cr_lf += (data[i - 1] == '\r') & (data[i] == '\n');
  // A CR at the end of the bytes before is counted once its next byte is
  // known: as CR LF above, or as a CR of its own.
  const size_t cr_ended_before = *cr_before ? 1 : 0;
  *cr_before = data[size - 1] == '\r';
  text->CrLfEnds += cr_lf;
  text->LfEnds += lf - cr_lf;
  text->CrEnds += cr + cr_ended_before - cr_lf - (*cr_before ? 1 : 0);
}

}  // namespace

Status ScanOldText(FileSystem& fs, const std::string& path, OldText* text, bool count_line_ends) {
  *text = OldText();
  std::unique_ptr<ByteReader> reader;
  Status opened = fs.OpenBytes(path, &reader);
  if (!opened.ok) return opened;
  std::vector<char> buffer(kBlockSize);
  bool cr_before = false;
  for (;;) {
    size_t count = 0;
    Status read = reader->Read(buffer.data(), buffer.size(), &count);
    if (!read.ok) return read;
    const char* data = buffer.data();
    const char* end_of_data = count == 0 ? nullptr : static_cast<const char*>(std::memchr(data, kEndOfData, count));
    const size_t size = end_of_data != nullptr ? static_cast<size_t>(end_of_data - data) : count;
    if (!text->HasNul && std::memchr(data, '\0', size) != nullptr) text->HasNul = true;
    if (!text->HasLf && std::memchr(data, '\n', size) != nullptr) text->HasLf = true;
    if (!text->HasCr && std::memchr(data, '\r', size) != nullptr) text->HasCr = true;
    if (count_line_ends) CountLineEnds(data, size, &cr_before, text);
    if (count == 0 || end_of_data != nullptr) {
      // A CR at the very end of the data ends a line of its own.
      if (cr_before) ++text->CrEnds;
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
  for (std::string_view rest = data; same_ && !rest.empty();) {
    const size_t size = std::min(rest.size(), buffer_.size());
    if (ReadOld(size) != size || std::memcmp(buffer_.data(), rest.data(), size) != 0) same_ = false;
    rest.remove_prefix(size);
  }
  return out_.Write(data);
}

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
