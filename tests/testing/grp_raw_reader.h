// Reads the items of a group file image for tests, byte by byte, without
// the program's own reader: each non-empty slot's title, icon file, icon
// index and the three parts of its icon image (resource header, AND plane,
// XOR plane) as the sizes and offsets of its record give them. Meant for
// well-formed files: a record or part outside the image fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/testing/grp_builder.h"

namespace prask {

struct RawItem {
  size_t slot = 0;
  size_t record = 0;  // offset of the item record
  std::string title;
  std::string icon_file;  // empty when the icon path offset is 0
  uint16_t icon_path_offset = 0;
  int16_t icon_index = 0;
  uint16_t sizes[3] = {};
  uint16_t offsets[3] = {};
  std::string parts[3];
};

// The zero-ended string at `offset` (the rest of the image when it has no
// zero byte).
inline std::string RawString(const std::string& image, size_t offset) {
  if (offset >= image.size()) return std::string();
  size_t zero = image.find('\0', offset);
  return image.substr(offset, zero == std::string::npos ? std::string::npos : zero - offset);
}

inline std::vector<RawItem> RawItems(const std::string& image) {
  std::vector<RawItem> items;
  if (image.size() < 34) {
    ADD_FAILURE() << "no group header";
    return items;
  }
  size_t count = LeWordAt(image, 32);
  for (size_t slot = 0; slot < count; ++slot) {
    size_t record = LeWordAt(image, 34 + 2 * slot);
    if (record == 0) continue;
    if (record + 24 > image.size()) {
      ADD_FAILURE() << "slot " << slot << ": record outside the file";
      continue;
    }
    RawItem item;
    item.slot = slot;
    item.record = record;
    item.title = RawString(image, LeWordAt(image, record + 18));
    item.icon_path_offset = LeWordAt(image, record + 22);
    if (item.icon_path_offset != 0) item.icon_file = RawString(image, item.icon_path_offset);
    item.icon_index = static_cast<int16_t>(LeWordAt(image, record + 4));
    for (size_t part = 0; part < 3; ++part) {
      item.sizes[part] = LeWordAt(image, record + 6 + 2 * part);
      item.offsets[part] = LeWordAt(image, record + 12 + 2 * part);
      if (static_cast<size_t>(item.offsets[part]) + item.sizes[part] > image.size()) {
        ADD_FAILURE() << "slot " << slot << ": icon part " << part << " outside the file";
        continue;
      }
      item.parts[part] = image.substr(item.offsets[part], item.sizes[part]);
    }
    items.push_back(item);
  }
  return items;
}

}  // namespace prask
