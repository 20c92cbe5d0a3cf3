// Builds group file images for tests, byte by byte, independently of the
// program's own writer: header, item offset table, group name with one pad
// byte, then each item's record, title, command, icon file and icon image,
// then the tag list. Tests patch the result to make damaged files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace prask {

struct BuiltItem {
  int16_t IconX = 0;
  int16_t IconY = 0;
  int16_t IconIndex = 0;
  std::string Title;
  std::string Command;
  std::optional<std::string> IconFile;  // none: icon path offset 0
  // The icon image: resource header, AND plane, XOR plane. Empty: sizes and
  // offsets 0.
  std::vector<std::string> IconParts = {};
};

struct BuiltTag {
  uint16_t Kind = 0;
  uint16_t Item = 0;
  std::string Data;
  int Size = -1;  // the size field; -1 means head plus data
};

struct GrpPlan {
  uint16_t ShowCommand = 1;
  int16_t WindowLeft = 0;
  int16_t WindowTop = 0;
  int16_t WindowRight = 0;
  int16_t WindowBottom = 0;
  int16_t MinimizedX = 21;
  int16_t MinimizedY = 14;
  std::string Name = "Group";
  std::string DisplayData = std::string(8, '\0');
  std::vector<std::optional<BuiltItem>> Slots;  // none: an empty slot
  std::vector<BuiltTag> Tags;                   // between the start and the end tag
  bool TagList = false;                         // a start and an end tag even without Tags
};

inline std::string LeWord(uint16_t value) {
  std::string bytes(2, '\0');
  bytes[0] = static_cast<char>(value & 0xFF);
  bytes[1] = static_cast<char>(value >> 8);
  return bytes;
}

inline void SetLeWord(std::string* image, size_t offset, uint16_t value) {
  std::string bytes = LeWord(value);
  image->replace(offset, 2, bytes);
}

inline uint16_t LeWordAt(const std::string& image, size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(image[offset]) |
                               (static_cast<unsigned char>(image[offset + 1]) << 8));
}

// Stores the checksum that makes the word sum of `image` 0.
inline void FixChecksum(std::string* image) {
  SetLeWord(image, 4, 0);
  unsigned sum = 0;
  for (size_t i = 0; i + 1 < image->size(); i += 2) sum += LeWordAt(*image, i);
  SetLeWord(image, 4, static_cast<uint16_t>(0x10000u - (sum & 0xFFFFu)));
}

inline std::string BuildGrp(const GrpPlan& plan) {
  auto w = [](int value) { return LeWord(static_cast<uint16_t>(value & 0xFFFF)); };
  std::string image = "PMCC" + w(0) + w(0) + w(plan.ShowCommand) + w(plan.WindowLeft) + w(plan.WindowTop) +
                      w(plan.WindowRight) + w(plan.WindowBottom) + w(plan.MinimizedX) + w(plan.MinimizedY) + w(0) +
                      plan.DisplayData + w(static_cast<int>(plan.Slots.size()));
  image.append(2 * plan.Slots.size(), '\0');
  SetLeWord(&image, 22, static_cast<uint16_t>(image.size()));
  image += plan.Name + std::string(2, '\0');
  for (size_t slot = 0; slot < plan.Slots.size(); ++slot) {
    if (!plan.Slots[slot]) continue;
    const BuiltItem& item = *plan.Slots[slot];
    size_t record = image.size();
    SetLeWord(&image, 34 + 2 * slot, static_cast<uint16_t>(record));
    image += w(item.IconX) + w(item.IconY) + w(item.IconIndex) + std::string(12, '\0') + w(0) + w(0) + w(0);
    SetLeWord(&image, record + 18, static_cast<uint16_t>(image.size()));
    image += item.Title + '\0';
    SetLeWord(&image, record + 20, static_cast<uint16_t>(image.size()));
    image += item.Command + '\0';
    if (item.IconFile) {
      SetLeWord(&image, record + 22, static_cast<uint16_t>(image.size()));
      image += *item.IconFile + '\0';
    }
    for (size_t part = 0; part < item.IconParts.size(); ++part) {
      SetLeWord(&image, record + 6 + 2 * part, static_cast<uint16_t>(item.IconParts[part].size()));
      SetLeWord(&image, record + 12 + 2 * part, static_cast<uint16_t>(image.size()));
      image += item.IconParts[part];
    }
  }
  SetLeWord(&image, 6, static_cast<uint16_t>(image.size()));
  if (plan.TagList || !plan.Tags.empty()) {
    image += w(0x8000) + w(0xFFFF) + w(10) + "PMCC";
    for (const BuiltTag& tag : plan.Tags) {
      int size = tag.Size >= 0 ? tag.Size : static_cast<int>(6 + tag.Data.size());
      image += w(tag.Kind) + w(tag.Item) + w(size) + tag.Data;
    }
    image += w(0xFFFF) + w(0xFFFF) + w(0);
  }
  FixChecksum(&image);
  return image;
}

// Tag data helpers.
inline BuiltTag PathTag(uint16_t item, const std::string& dir) { return {0x8101, item, dir + '\0'}; }
inline BuiltTag HotKeyTag(uint16_t item, uint16_t key) { return {0x8102, item, LeWord(key)}; }
inline BuiltTag MinimizedTag(uint16_t item) { return {0x8103, item, ""}; }

}  // namespace prask
