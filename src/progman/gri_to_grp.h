// GRI to GRP: GRI text lines become a group record, the record becomes the
// bytes of a group file, and CompileGri reads, writes and reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/base/log.h"
#include "src/base/options.h"

namespace prask {

// One item section of a GRI text.
struct GriItem {
  int16_t IconX = 0;
  int16_t IconY = 0;
  int16_t IconIndex = 0;
  std::string Title;                   // empty when none was given
  std::optional<std::string> Command;  // none: the item is written with an empty command
  std::string ExeDir;                  // written in front of the command; dropped without one
  std::string WorkDir;                 // empty: no working-directory tag
  std::string IconFile;                // empty: no icon file
  uint16_t HotKey = 0;                 // 0: no hot-key tag
  bool Minimized = false;
};

// The whole group, with the values a GRI text without the keys gives.
struct GriGroup {
  uint16_t ShowCommand = 1;
  int16_t WindowLeft = 0;
  int16_t WindowTop = 0;
  int16_t WindowRight = 0;
  int16_t WindowBottom = 0;
  int16_t MinimizedX = 21;
  int16_t MinimizedY = 14;
  std::string Name;
  std::vector<GriItem> Items;  // in the order of their sections
};

enum class GriReadStatus { kOk, kNoMemoryForItem, kNoMemoryForValue };

// Reads the lines of a GRI text (whole lines, without line ends) into
// *group. A line longer than 254 bytes is taken as several lines of at most
// 254 bytes, each cut at a zero byte. The converter's texts for keys and
// values it does not take go to *messages, each ending in a line feed.
// Reports a memory failure instead of throwing it.
GriReadStatus ReadGriLines(const std::vector<std::string>& lines, bool swap_header, GriGroup* group,
                           std::string* messages);

// True when `line`, a line of a GRI text, is a [Group Info] header line as
// ReadGriLines finds one (in any case, in any of the line's pieces).
bool HoldsGriHeader(std::string_view line);

// The number the platform's decimal conversion reads from the start of
// `text` (white space, a sign, digits; 0 when none), its low 16 bits.
uint16_t GriNumber(const std::string& text);

enum class GrpBuildStatus { kOk, kTooLarge, kNoMemory };

// Lays out the group file for `group` in *image: the window gets its default
// size when it has none, the checksum is filled in. `replaced` holds the
// bytes of the group file the image is to replace (empty for none): an item
// with the title, icon file and icon index of one of its items gets that
// item's icon image (GrpIconStock), and the header gets its display data
// when any item does. kTooLarge when the file, icon images included, would
// not stay below 32768 bytes (*image is then unusable).
GrpBuildStatus BuildGrpImage(const GriGroup& group, std::string* image, std::string_view replaced = {});

// The name under which /b keeps the old group file: `grp` with its last
// character replaced by 'b'. Empty when there is no such name (an empty
// name, or one that already ends in 'b').
std::string GrpBackupName(const std::string& grp);

// Builds the group file `grp` from the GRI text `gri`, keeping the icon
// images of the file it replaces (BuildGrpImage), through a FileRewrite
// (src/base/file_rewrite.h): an identical image is not written. Returns
// false when the GRP file was not written as asked: `grp` and `gri` name
// one file, the text cannot be read or is binary, `grp` holds another kind
// of file (unless Overwrite), the group is too large, a write failed, or
// with /b its backup could not be made (the old file then stays as it
// was). Ends the program (EndProgram) with status 1 or 2 on the failures
// that do so.
bool CompileGri(const RunOptions& options, const Logger& log, const std::string& grp, const std::string& gri);

}  // namespace prask
