// The binary group file of the Windows 3.x Program Manager (GRP), as both
// converters read and write it.
//
// All numbers are 16-bit little-endian words; every offset is a word counted
// from the first byte of the file. Strings end with a zero byte.
//
//   offset 0   GrpHeader, 34 bytes:
//                0 "PMCC"   4 checksum   6 group size (where the tag list
//                starts; the file's length when there is none)
//                8 show command (low byte)   10/12/14/16 window left, top,
//                right, bottom (signed)   18/20 minimized x, y (signed)
//                22 name offset   24 display data, 8 bytes: the icon size
//                and colour format the icon images were made for
//                32 item count
//   offset 34  item offset table: item count words; entry i is the offset of
//              the GrpItem of slot i, 0 for an empty slot. Tags name items by
//              slot index.
//   anywhere   GrpItem, 24 bytes: 0/2 icon x, y (signed)  4 icon index
//              (signed)  6/8/10 sizes of the icon image's resource header,
//              AND plane and XOR plane  12/14/16 their offsets  18 title
//              offset  20 command offset  22 icon path offset (0: no icon
//              file; an empty string is one too)
//   group size the tag list: GrpTag heads (kind, item, size of the whole tag)
//              each followed by size - 6 bytes of data. A start tag
//              (kind 0x8000, no item, data "PMCC") comes first and an end tag
//              (kind 0xFFFF) last; item tags carry a working directory
//              (string), a hot key (one word) or the run-minimized flag
//              (no data). Other kinds are skipped by their size.
//
// The checksum makes the sum of all words of the file (a last odd byte not
// counted) 0 modulo 65536.
//
// Nothing here lays a struct over file bytes: every field is read and
// written at its explicit offset through the bounds-checked word helpers, so
// a damaged file can never be read outside its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace prask {

constexpr char kGrpIdentifier[] = "PMCC";
constexpr size_t kGrpIdentifierSize = 4;

constexpr size_t kGrpHeaderSize = 34;
constexpr size_t kGrpItemTableOffset = 34;
constexpr size_t kGrpItemSize = 24;
constexpr size_t kGrpTagHeadSize = 6;

// Header field offsets.
constexpr size_t kGrpChecksumOffset = 4;
constexpr size_t kGrpGroupSizeOffset = 6;
constexpr size_t kGrpShowCommandOffset = 8;
constexpr size_t kGrpWindowLeftOffset = 10;
constexpr size_t kGrpWindowTopOffset = 12;
constexpr size_t kGrpWindowRightOffset = 14;
constexpr size_t kGrpWindowBottomOffset = 16;
constexpr size_t kGrpMinimizedXOffset = 18;
constexpr size_t kGrpMinimizedYOffset = 20;
constexpr size_t kGrpNameOffsetOffset = 22;
constexpr size_t kGrpDisplayDataOffset = 24;
constexpr size_t kGrpDisplayDataSize = 8;
constexpr size_t kGrpItemCountOffset = 32;

// Item field offsets, from the start of the item record.
constexpr size_t kGrpIconXOffset = 0;
constexpr size_t kGrpIconYOffset = 2;
constexpr size_t kGrpIconIndexOffset = 4;
constexpr size_t kGrpIconSizesOffset = 6;     // three words: resource header, AND plane, XOR plane
constexpr size_t kGrpIconOffsetsOffset = 12;  // three words, in the same order
constexpr size_t kGrpTitleOffsetOffset = 18;
constexpr size_t kGrpCommandOffsetOffset = 20;
constexpr size_t kGrpIconPathOffsetOffset = 22;

// Tag kinds, and the item number of tags that belong to no item.
constexpr uint16_t kGrpTagStart = 0x8000;
constexpr uint16_t kGrpTagPath = 0x8101;
constexpr uint16_t kGrpTagHotKey = 0x8102;
constexpr uint16_t kGrpTagMinimized = 0x8103;
constexpr uint16_t kGrpTagEnd = 0xFFFF;
constexpr uint16_t kGrpTagNoItem = 0xFFFF;
constexpr size_t kGrpStartTagSize = kGrpTagHeadSize + kGrpIdentifierSize;
constexpr size_t kGrpHotKeyTagSize = kGrpTagHeadSize + 2;

// A string is read up to its zero byte, but never more than this many bytes.
constexpr size_t kGrpStringMax = 254;

// Offsets are signed 16-bit numbers to the Program Manager, so a file must
// stay below this size.
constexpr size_t kGrpFileLimit = 32768;

// The show-command names of the GRI text, by value; a value past the table
// is written as kGrpUnknownShowCommand.
constexpr int kGrpShowCommandCount = 10;
extern const char* const kGrpShowCommandNames[kGrpShowCommandCount];
constexpr char kGrpUnknownShowCommand[] = "SW_???????";

struct GrpHeader {
  uint16_t Checksum = 0;
  uint16_t GroupSize = 0;
  uint16_t ShowCommand = 0;  // the whole word; only its low byte means anything
  int16_t WindowLeft = 0;
  int16_t WindowTop = 0;
  int16_t WindowRight = 0;
  int16_t WindowBottom = 0;
  int16_t MinimizedX = 0;
  int16_t MinimizedY = 0;
  uint16_t NameOffset = 0;
  // Kept as bytes: only the Program Manager reads them, and only together
  // with the icon images they describe.
  std::array<char, kGrpDisplayDataSize> DisplayData{};
  uint16_t ItemCount = 0;
};

// The three parts of an item's icon image, in the order the item record
// lists them.
enum GrpIconPart { kGrpIconResource, kGrpIconAndPlane, kGrpIconXorPlane, kGrpIconPartCount };

struct GrpItem {
  int16_t IconX = 0;
  int16_t IconY = 0;
  int16_t IconIndex = 0;
  uint16_t IconSize[kGrpIconPartCount] = {};    // bytes of each part of the icon image; 0: none
  uint16_t IconOffset[kGrpIconPartCount] = {};  // where each part stands
  uint16_t TitleOffset = 0;
  uint16_t CommandOffset = 0;
  uint16_t IconPathOffset = 0;
};

struct GrpTag {
  uint16_t Kind = 0;
  uint16_t Item = 0;
  uint16_t Size = 0;  // of the whole tag, head included
};

// Stores the 16-bit little-endian word at `offset` in *value. Returns false,
// leaving *value unchanged, if the word does not lie wholly inside `data`.
bool GetWord(std::string_view data, size_t offset, uint16_t* value);

// Stores `value` as a little-endian word at `offset`. Returns false, leaving
// *image unchanged, if the word does not lie wholly inside it.
bool PutWord(std::string* image, size_t offset, uint16_t value);

// The string at `offset`: up to its zero byte, the end of `data` or
// kGrpStringMax bytes, whichever comes first. Empty when `offset` lies
// outside `data`.
std::string GetString(std::string_view data, size_t offset);

// The word as the signed number the file means, and back.
int16_t AsSigned(uint16_t word);
uint16_t AsWord(int16_t number);

// True when `data` begins with the four identifier bytes.
bool HasGrpIdentifier(std::string_view data);

// Read a record at its offset; false, *out unchanged, when the record does
// not lie wholly inside `data`. ReadGrpTag reads the head only.
bool ReadGrpHeader(std::string_view data, GrpHeader* out);
bool ReadGrpItem(std::string_view data, size_t offset, GrpItem* out);
bool ReadGrpTag(std::string_view data, size_t offset, GrpTag* out);

// Write a record at its offset, the header with the identifier. Return
// false, writing nothing, when the record does not fit inside *image.
bool WriteGrpHeader(const GrpHeader& header, std::string* image);
bool WriteGrpItem(const GrpItem& item, size_t offset, std::string* image);
bool WriteGrpTag(const GrpTag& tag, size_t offset, std::string* image);

// The checksum word for `data`: the two's complement of the sum of its words
// (a last odd byte not counted), the checksum field counted as 0. A file is
// intact when its stored checksum equals GrpChecksum of the file.
uint16_t GrpChecksum(std::string_view data);

}  // namespace prask
