#include "src/ini/old_text.h"

#include <cstring>
#include <vector>

namespace prask {
namespace {

constexpr size_t kBlockSize = 1 << 16;
constexpr char kEndOfData = '\x1A';

}  // namespace

Status ScanOldText(ByteReader& bytes, OldText* text) {
  *text = OldText();
  std::vector<char> buffer(kBlockSize);
  for (;;) {
    size_t count = 0;
    Status read = bytes.Read(buffer.data(), buffer.size(), &count);
    if (!read.ok) return read;
    if (count == 0) return Status::Ok();
    const char* data = buffer.data();
    const char* end_of_data = static_cast<const char*>(std::memchr(data, kEndOfData, count));
    const size_t size = end_of_data != nullptr ? static_cast<size_t>(end_of_data - data) : count;
    if (!text->HasNul && std::memchr(data, '\0', size) != nullptr) text->HasNul = true;
    if (!text->HasLf && std::memchr(data, '\n', size) != nullptr) text->HasLf = true;
    if (!text->HasCr && std::memchr(data, '\r', size) != nullptr) text->HasCr = true;
    if (end_of_data != nullptr) return Status::Ok();
  }
}

}  // namespace prask
