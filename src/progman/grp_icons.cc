/*
 * Hands the icon images of an old group file to new items. The constructor parses the old bytes
 * once and files copies of the images under title, icon file and index; Take then moves a counter
 * along the matching list, so the order of its calls decides who gets which image.
 */
#include "src/progman/grp_icons.h"

#include <algorithm>
#include <utility>

#include "src/progman/grp_to_gri.h"

namespace prask {
namespace {

// The image of `record`, when every part lies wholly inside `data` and one
// part at least has bytes.
bool ReadIconImage(std::string_view data, const GrpItem& record, GrpIconImage* image) {
  size_t total = 0;
  for (int part = 0; part < kGrpIconPartCount; ++part) {
    size_t offset = record.IconOffset[part];
    size_t size = record.IconSize[part];
    // An empty part may have any offset. Testing the offset first keeps the subtraction from
    // wrapping.
    if (size != 0 && (offset > data.size() || size > data.size() - offset)) return false;
    total += size;
  }
  if (total == 0) return false;
  for (int part = 0; part < kGrpIconPartCount; ++part) {
    if (record.IconSize[part] != 0) {
      image->Parts[part] = std::string(data.substr(record.IconOffset[part], record.IconSize[part]));
    }
  }
  return true;
}

}  // namespace

GrpIconStock::GrpIconStock(std::string_view replaced) {
  GrpGroup group;
  // The stock then stays empty and the display data all zero.
  if (ReadGrpGroup(replaced, &group) != GrpReadResult::kOk) return;
  display_data_ = group.Header.DisplayData;
  for (const GrpGroupItem& item : group.Items) {
    GrpIconImage image;
    if (!ReadIconImage(replaced, item.Record, &image)) continue;
    images_[Key(item.Title, item.IconFile, item.Record.IconIndex)].list.push_back(std::move(image));
  }
}

const GrpIconImage* GrpIconStock::Take(const std::string& title, const std::string& icon_file, int16_t icon_index) {
  auto found = images_.find(Key(title, icon_file, icon_index));
  if (found == images_.end()) return nullptr;
  Images& images = found->second;
  // A list is created only together with its first image, so size() - 1 cannot wrap. With two
  // images, successive calls give 0, 1, 1.
  size_t index = std::min(images.taken, images.list.size() - 1);
  ++images.taken;
  return &images.list[index];
}

}  // namespace prask
