/*
 * Converts between the bytes of a group file and plain structs, going through the two word helpers
 * for the numbers. Each record reader or writer checks once that the whole record fits, and then
 * ignores the results of the single word calls. The writers overwrite bytes that are already there
 * and never lengthen the image, so it must have its full size before they are called. The checksum
 * covers the whole image, so it has to be computed after everything else is in place.
 */
#include "src/progman/grp_format.h"

namespace prask {

// The position is the value, so the order must stay: 3 gives SW_SHOWMAXIMIZED.
const char* const kGrpShowCommandNames[kGrpShowCommandCount] = {
    "SW_HIDE", "SW_SHOWNORMAL", "SW_SHOWMINIMIZED",     "SW_SHOWMAXIMIZED", "SW_SHOWNOACTIVATE",
    "SW_SHOW", "SW_MINIMIZE",   "SW_SHOWMINNOACTIVATE", "SW_SHOWNA",        "SW_RESTORE",
};

namespace {

// True when `size` bytes from `offset` lie wholly inside a buffer of
// `length` bytes; written so that no sum can overflow.
bool Fits(size_t length, size_t offset, size_t size) { return offset <= length && size <= length - offset; }

// The words of a record that is known to fit; the caller checked the bounds.
uint16_t WordAt(std::string_view data, size_t offset) {
  // Stays 0 if the word does not fit, since GetWord then leaves it alone.
  uint16_t value = 0;
  GetWord(data, offset, &value);
  return value;
}

}  // namespace

bool GetWord(std::string_view data, size_t offset, uint16_t* value) {
  if (!Fits(data.size(), offset, 2)) return false;
  // Plain char may be signed, and a byte from 0x80 up would then spread ones over the high byte:
  // 80 01 must give 0x0180, not 0xFF80.
  unsigned low = static_cast<unsigned char>(data[offset]);
  unsigned high = static_cast<unsigned char>(data[offset + 1]);
  *value = static_cast<uint16_t>(low | (high << 8));
  return true;
}

bool PutWord(std::string* image, size_t offset, uint16_t value) {
  if (!Fits(image->size(), offset, 2)) return false;
  (*image)[offset] = static_cast<char>(value & 0xFF);
  (*image)[offset + 1] = static_cast<char>(value >> 8);
  return true;
}

std::string GetString(std::string_view data, size_t offset) {
  // Needed because substr throws for an offset past the end.
  if (offset >= data.size()) return std::string();
  // substr shortens the count to what is left, so a string near the end of the data is not read
  // past it.
  std::string_view rest = data.substr(offset, kGrpStringMax);
  size_t zero = rest.find('\0');
  // Without a zero byte the whole piece is the string: one of 300 bytes comes back as its first
  // 254.
  if (zero != std::string_view::npos) rest = rest.substr(0, zero);
  return std::string(rest);
}

int16_t AsSigned(uint16_t word) {
  // Worked out in int, so the value is already in range when it is narrowed: 0xFFFF gives 65535 -
  // 65536 = -1, and 0x8000 gives -32768.
  return static_cast<int16_t>(word >= 0x8000 ? static_cast<int>(word) - 0x10000 : static_cast<int>(word));
}

uint16_t AsWord(int16_t number) {
  return static_cast<uint16_t>(number < 0 ? static_cast<int>(number) + 0x10000 : static_cast<int>(number));
}

bool HasGrpIdentifier(std::string_view data) {
  // Data shorter than the identifier gives a shorter piece, which compares unequal.
  return data.substr(0, kGrpIdentifierSize) == std::string_view(kGrpIdentifier, kGrpIdentifierSize);
}

// The identifier is not looked at, so true says only that enough bytes were there; ReadGrpGroup
// asks HasGrpIdentifier afterwards.
bool ReadGrpHeader(std::string_view data, GrpHeader* out) {
  if (!Fits(data.size(), 0, kGrpHeaderSize)) return false;
  GrpHeader header;
  header.Checksum = WordAt(data, kGrpChecksumOffset);
  header.GroupSize = WordAt(data, kGrpGroupSizeOffset);
  header.ShowCommand = WordAt(data, kGrpShowCommandOffset);
  header.WindowLeft = AsSigned(WordAt(data, kGrpWindowLeftOffset));
  header.WindowTop = AsSigned(WordAt(data, kGrpWindowTopOffset));
  header.WindowRight = AsSigned(WordAt(data, kGrpWindowRightOffset));
  header.WindowBottom = AsSigned(WordAt(data, kGrpWindowBottomOffset));
  header.MinimizedX = AsSigned(WordAt(data, kGrpMinimizedXOffset));
  header.MinimizedY = AsSigned(WordAt(data, kGrpMinimizedYOffset));
  header.NameOffset = WordAt(data, kGrpNameOffsetOffset);
  data.copy(header.DisplayData.data(), kGrpDisplayDataSize, kGrpDisplayDataOffset);
  header.ItemCount = WordAt(data, kGrpItemCountOffset);
  *out = header;
  return true;
}

bool ReadGrpItem(std::string_view data, size_t offset, GrpItem* out) {
  if (!Fits(data.size(), offset, kGrpItemSize)) return false;
  GrpItem item;
  item.IconX = AsSigned(WordAt(data, offset + kGrpIconXOffset));
  item.IconY = AsSigned(WordAt(data, offset + kGrpIconYOffset));
  item.IconIndex = AsSigned(WordAt(data, offset + kGrpIconIndexOffset));
  for (int part = 0; part < kGrpIconPartCount; ++part) {
    // The sizes and the offsets are two separate runs of three words: for part 2 they stand at 6 +
    // 4 = 10 and 12 + 4 = 16 of the record.
    item.IconSize[part] = WordAt(data, offset + kGrpIconSizesOffset + 2 * part);
    item.IconOffset[part] = WordAt(data, offset + kGrpIconOffsetsOffset + 2 * part);
  }
  item.TitleOffset = WordAt(data, offset + kGrpTitleOffsetOffset);
  item.CommandOffset = WordAt(data, offset + kGrpCommandOffsetOffset);
  item.IconPathOffset = WordAt(data, offset + kGrpIconPathOffsetOffset);
  *out = item;
  return true;
}

bool ReadGrpTag(std::string_view data, size_t offset, GrpTag* out) {
  // Only the head is checked. The size it holds may be below the head's own or reach past the
  // data, so a caller must test it before stepping by it.
  if (!Fits(data.size(), offset, kGrpTagHeadSize)) return false;
  out->Kind = WordAt(data, offset);
  out->Item = WordAt(data, offset + 2);
  out->Size = WordAt(data, offset + 4);
  return true;
}

bool WriteGrpHeader(const GrpHeader& header, std::string* image) {
  if (!Fits(image->size(), 0, kGrpHeaderSize)) return false;
  // Replaces as many bytes as it puts in, so the fields behind keep their offsets.
  image->replace(0, kGrpIdentifierSize, kGrpIdentifier, kGrpIdentifierSize);
  PutWord(image, kGrpChecksumOffset, header.Checksum);
  PutWord(image, kGrpGroupSizeOffset, header.GroupSize);
  PutWord(image, kGrpShowCommandOffset, header.ShowCommand);
  PutWord(image, kGrpWindowLeftOffset, AsWord(header.WindowLeft));
  PutWord(image, kGrpWindowTopOffset, AsWord(header.WindowTop));
  PutWord(image, kGrpWindowRightOffset, AsWord(header.WindowRight));
  PutWord(image, kGrpWindowBottomOffset, AsWord(header.WindowBottom));
  PutWord(image, kGrpMinimizedXOffset, AsWord(header.MinimizedX));
  PutWord(image, kGrpMinimizedYOffset, AsWord(header.MinimizedY));
  PutWord(image, kGrpNameOffsetOffset, header.NameOffset);
  image->replace(kGrpDisplayDataOffset, kGrpDisplayDataSize, header.DisplayData.data(), kGrpDisplayDataSize);
  PutWord(image, kGrpItemCountOffset, header.ItemCount);
  return true;
}

bool WriteGrpItem(const GrpItem& item, size_t offset, std::string* image) {
  if (!Fits(image->size(), offset, kGrpItemSize)) return false;
  PutWord(image, offset + kGrpIconXOffset, AsWord(item.IconX));
  PutWord(image, offset + kGrpIconYOffset, AsWord(item.IconY));
  PutWord(image, offset + kGrpIconIndexOffset, AsWord(item.IconIndex));
  for (int part = 0; part < kGrpIconPartCount; ++part) {
    PutWord(image, offset + kGrpIconSizesOffset + 2 * part, item.IconSize[part]);
    PutWord(image, offset + kGrpIconOffsetsOffset + 2 * part, item.IconOffset[part]);
  }
  PutWord(image, offset + kGrpTitleOffsetOffset, item.TitleOffset);
  PutWord(image, offset + kGrpCommandOffsetOffset, item.CommandOffset);
  PutWord(image, offset + kGrpIconPathOffsetOffset, item.IconPathOffset);
  return true;
}

bool WriteGrpTag(const GrpTag& tag, size_t offset, std::string* image) {
  if (!Fits(image->size(), offset, kGrpTagHeadSize)) return false;
  PutWord(image, offset, tag.Kind);
  PutWord(image, offset + 2, tag.Item);
  PutWord(image, offset + 4, tag.Size);
  return true;
}

uint16_t GrpChecksum(std::string_view data) {
  // Wrapping at 32 bits would do no harm, since only the sum modulo 65536 counts.
  uint32_t sum = 0;
  for (size_t offset = 0; offset + 1 < data.size(); offset += 2) {
    // Skipping the stored field lets the same function make a checksum and test one.
    if (offset == kGrpChecksumOffset) continue;
    sum += WordAt(data, offset);
  }
  // A sum of 0x12345 leaves 0x2345 and gives 0xDCBB; the two add up to 0x10000. The outer mask
  // turns 0x10000 into 0 when the low word of the sum is 0.
  return static_cast<uint16_t>((0x10000u - (sum & 0xFFFFu)) & 0xFFFFu);
}

}  // namespace prask
