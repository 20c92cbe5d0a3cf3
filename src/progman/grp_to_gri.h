// GRP to GRI: the bytes of a group file become a group record, the record
// becomes GRI text lines, and DecompileGrp reads, writes and reports.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "src/progman/grp_format.h"
#include "src/base/log.h"
#include "src/base/options.h"

namespace prask {

// One tag of an item, as it stands in the file.
struct GrpItemTag {
  uint16_t Kind = 0;    // kGrpTagPath, kGrpTagHotKey or kGrpTagMinimized
  std::string Path;     // working directory (kGrpTagPath)
  uint16_t HotKey = 0;  // kGrpTagHotKey
};

// A program item of a non-empty slot, its strings read from their offsets.
struct GrpGroupItem {
  int Slot = 0;
  GrpItem Record;
  std::string Title;
  std::string Command;
  std::string IconFile;          // empty when the icon path offset is 0
  std::vector<GrpItemTag> Tags;  // this slot's tags in file order
};

struct GrpGroup {
  GrpHeader Header;
  std::string Name;
  std::vector<GrpGroupItem> Items;   // readable non-empty slots, in slot order
  std::vector<int> UnreadableSlots;  // slots whose table entry or record lies outside the file
};

enum class GrpReadResult { kOk, kShortHeader, kNotGroupFile };

// Reads the group file `data` into *group. Never reads outside `data`: an
// item that does not lie wholly inside goes to UnreadableSlots, a string
// offset outside reads as an empty string, and the tag list ends at the
// first tag head that does not fit, is an end tag or is smaller than a head.
// *group is complete only for kOk.
GrpReadResult ReadGrpGroup(std::string_view data, GrpGroup* group);

// A command line split the way the GRI text shows it: the program part
// before the first blank, the parameter part from that blank on, and the
// program part's drive, directory, file name and extension.
struct CommandParts {
  std::string Program;
  std::string Parameters;
  PathParts Path;
};
CommandParts SplitCommand(std::string_view command);

// The lines of the GRI text for `group` (without line ends). `grp_name` is
// shown in the comment block as given, `date` is the 24-character local
// time. With `swap_header` the item sections are named by the command line.
std::vector<std::string> FormatGri(const GrpGroup& group, bool swap_header, std::string_view grp_name,
                                   std::string_view date);

// The GRI text of `group` as FormatGri gives it, less its date line: what
// two versions of a group file are compared by.
std::vector<std::string> FormatGriUndated(const GrpGroup& group, std::string_view grp_name);

// Writes the GRI text of the group file `grp` to `gri` through a
// FileRewrite (src/base/file_rewrite.h), so that `gri` holds its old or its
// whole new content at every moment. Failures are reported as the
// converter's texts on standard output; returns false when any failure was
// reported. `gri` is left as it was (no file is created) when the GRP file
// cannot be read, or its header is short or not a group file's, when `gri`
// names the GRP file itself (also through a link or another name), and,
// unless Overwrite, when `gri` holds something other than a GRI text (a NUL
// byte, the start of a group file, no [Group Info] header line).
bool DecompileGrp(const RunOptions& options, const Logger& log, const std::string& grp, const std::string& gri);

}  // namespace prask
