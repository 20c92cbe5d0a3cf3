// The icon images of a group file that is about to be replaced, kept for the
// items of the new file. The compiler never makes icon images, so without
// them every item that a GRP edit or a compile over an existing group file
// writes would come without its image (Program Manager then warns once per
// item).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "src/progman/grp_format.h"

namespace prask {

// One item's icon image as it stands in the old file: the resource header
// and the AND and XOR planes, byte for byte.
struct GrpIconImage {
  std::string Parts[kGrpIconPartCount];
};

class GrpIconStock {
 public:
  // The icons of the items of `replaced`, the bytes of the group file being
  // replaced. A file that is not a group file, and an item whose image is
  // empty or lies partly outside the file, give none.
  explicit GrpIconStock(std::string_view replaced);

  // The image for the next new item with this title, icon file (empty for
  // none) and icon index: new items take the old items of the same three in
  // the order both stand in their files, and a new item beyond the last of
  // them takes that last one's image again (the same icon file and index
  // show the same icon). Null when the old file has no image for the three.
  // The image lives as long as the stock.
  const GrpIconImage* Take(const std::string& title, const std::string& icon_file, int16_t icon_index);

  // The old header's display data, which describes the images.
  const std::array<char, kGrpDisplayDataSize>& DisplayData() const { return display_data_; }

 private:
  using Key = std::tuple<std::string, std::string, int16_t>;
  struct Images {
    std::vector<GrpIconImage> list;
    size_t taken = 0;
  };
  std::map<Key, Images> images_;
  std::array<char, kGrpDisplayDataSize> display_data_{};
};

}  // namespace prask
