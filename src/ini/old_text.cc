/*
 * Reads bytes in blocks up to their end or the first 0x1A, noting which of NUL, LF and CR occur
 * and, on request, counting line ends so that the prevailing one can be picked.
 */
#include "src/ini/old_text.h"

#include <cstring>
#include <vector>

#include "platform/text_lines.h"

namespace prask {
namespace {

constexpr size_t kBlockSize = 1 << 17;
constexpr char kEndOfData = '\x1A';

}  // namespace

Status ScanOldText(ByteReader& bytes, OldText* text, bool count_line_ends) {
  *text = OldText();
  std::vector<char> buffer(kBlockSize);
  LineEndCounter line_ends;
  for (;;) {
    size_t count = 0;
    Status read = bytes.Read(buffer.data(), buffer.size(), &count);
    // On failure the flags found in earlier blocks stay set, but the counts are still 0.
    if (!read.ok) return read;
    const char* data = buffer.data();
    const char* end_of_data = count == 0 ? nullptr : static_cast<const char*>(std::memchr(data, kEndOfData, count));
    // With 0x1A at index 5 only bytes 0 to 4 are looked at, and this block is the last.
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
  // Counts of 2, 3 and 3 fail here and give LF below.
  if (text.CrLfEnds >= text.LfEnds && text.CrLfEnds >= text.CrEnds) return "\r\n";
  return text.LfEnds >= text.CrEnds ? "\n" : "\r";
}

}  // namespace prask
