#include "src/progman/grp_to_gri.h"

#include <algorithm>
#include <memory>

#include "platform/platform.h"
#include "platform/text_lines.h"
#include "src/base/file_rewrite.h"
#include "src/base/rewrite_messages.h"
#include "src/progman/converter_messages.h"
#include "src/base/log.h"
#include "src/base/version.h"
#include "src/progman/gri_to_grp.h"

namespace prask {
namespace {

// The most bytes of a group file read, and of a line of a GRI file looked
// at: far beyond any group, whose offsets are 16-bit words.
constexpr size_t kMaxGrpRead = size_t{1} << 20;

// The comment block that opens every GRI text.
constexpr char kGriCommentLine[] = ";";
constexpr char kGriCreatedBy[] = "; Created by Tollamer V";
constexpr char kGriDecompiledAt[] = "; Decompiled at ";
constexpr char kGriSourceFile[] = "; Source File <";
constexpr char kGriHeaderSection[] = "[Group Info]";

// Progress messages (level 5).
constexpr char kLogGrpName[] = "GRP-DC-GRP: ";
constexpr char kLogGriName[] = "GRP-DC-GRI: ";
constexpr char kLogOriginalEntry[] = "Originalentry: ";
constexpr char kLogExePart[] = "EXE-Part     : ";
constexpr char kLogParameter[] = "Parameter    : ";
constexpr char kLogDrive[] = "   ->   Drive: ";
constexpr char kLogDir[] = "   ->   dir  : ";
constexpr char kLogFileName[] = "   ->   FName: ";
constexpr char kLogExt[] = "   ->   Ext  : ";

// Failures.
constexpr char kCantCreateOutput[] = "GRP-DC    : Can't create outputfile :";
constexpr char kCantOpenInputHead[] = "Can't open inputfile <";
constexpr char kNameTail[] = ">\n";
constexpr char kHeaderReadError[] = "Inputfile error reading GRP Header\n";
constexpr char kInvalidGrpFile[] = "Invalid GRP file\n";
constexpr char kCantReadItem[] = "Can't read PRG Item Nr. ";
constexpr char kGriIsGrpHead[] = "GRI file is the GRP file <";
constexpr char kNotGriHead[] = "Not a GRI file, not replaced <";

// The tags of the list that starts at `group_size`, kept per slot for slots
// below `slots`. The list is walked once; each step moves forward by at
// least a tag head, so a damaged list cannot make it loop.
std::vector<std::vector<GrpItemTag>> ReadItemTags(std::string_view data, uint16_t group_size, size_t slots) {
  std::vector<std::vector<GrpItemTag>> by_slot(slots);
  // The start tag is not looked at: the walk begins behind it.
  size_t pos = static_cast<size_t>(group_size) + kGrpStartTagSize;
  GrpTag tag;
  while (ReadGrpTag(data, pos, &tag) && tag.Kind != kGrpTagEnd && tag.Size >= kGrpTagHeadSize) {
    size_t data_pos = pos + kGrpTagHeadSize;
    if (tag.Item < slots) {
      GrpItemTag item_tag;
      item_tag.Kind = tag.Kind;
      bool used = false;
      if (tag.Kind == kGrpTagPath) {
        item_tag.Path = GetString(data, data_pos);
        used = true;
      } else if (tag.Kind == kGrpTagHotKey) {
        used = GetWord(data, data_pos, &item_tag.HotKey);
      } else if (tag.Kind == kGrpTagMinimized) {
        used = true;
      }
      if (used) by_slot[tag.Item].push_back(item_tag);
    }
    pos += tag.Size;
  }
  return by_slot;
}

std::string ShowCommandName(uint16_t show_command) {
  unsigned value = show_command & 0xFFu;
  if (value < static_cast<unsigned>(kGrpShowCommandCount)) return kGrpShowCommandNames[value];
  return kGrpUnknownShowCommand;
}

std::string NumberLine(const char* key, int value) { return std::string(key) + std::to_string(value); }

void LogCommandSplit(const Logger& log, const std::string& command) {
  CommandParts parts = SplitCommand(command);
  log.Msg(5, kLogOriginalEntry, command);
  log.Msg(5, kLogExePart, parts.Program);
  log.Msg(5, kLogParameter, parts.Parameters);
  log.Msg(5, kLogDrive, parts.Path.drive);
  log.Msg(5, kLogDir, parts.Path.dir);
  log.Msg(5, kLogFileName, parts.Path.name);
  log.Msg(5, kLogExt, parts.Path.ext);
}

// The decompile's words for the steps of its rewrite of the GRI file.
class GriRewriteMessages : public ConverterRewriteMessages {
 public:
  using ConverterRewriteMessages::ConverterRewriteMessages;

  void Failed(RewriteStep step, const std::string& name, const Status& status) override {
    if (step == RewriteStep::kBegin) {
      log_.Msg(1, kCantCreateOutput, name);
      return;
    }
    // A GRI text cut short would be compiled into a group that lost items;
    // the GRI file keeps what it held.
    SayWriteFailed(log_, name, status);
  }
};

// True unless `file` holds something a GRI text must not replace: bytes
// that are no GRI text, as the compiler reads one (a NUL byte, the start of
// a group file, no [Group Info] header line). An empty file, and one that
// cannot be read, may be replaced.
// The bytes of the group file `grp`, up to kMaxGrpRead of them: every
// offset of a group file is a 16-bit word, so no group lies beyond, and an
// endless input (a device) ends there.
Status ReadGroupBytes(FileSystem& fs, const std::string& grp, std::string* data) {
  data->clear();
  std::unique_ptr<ByteReader> reader;
  Status status = fs.OpenBytes(grp, &reader);
  if (!status.ok) return status;
  char block[1 << 16];
  while (data->size() < kMaxGrpRead) {
    size_t count = 0;
    status = reader->Read(block, std::min(sizeof block, kMaxGrpRead - data->size()), &count);
    if (!status.ok) return status;
    if (count == 0) break;
    data->append(block, count);
  }
  return Status::Ok();
}

bool MayReplaceWithGri(ByteReader& file) {
  std::string start;  // the first bytes, for the group file's identifier
  size_t total = 0;
  std::unique_ptr<LineReader> lines = MakeLineReader([&](char* buffer, size_t size, Status* error) -> long {
    size_t count = 0;
    Status read = file.Read(buffer, size, &count);
    if (!read.ok) {
      *error = read;
      return -1;
    }
    start.append(buffer, std::min(count, kGrpIdentifierSize - std::min(start.size(), kGrpIdentifierSize)));
    total += count;
    return static_cast<long>(count);
  });
  // Whether it is a GRI text shows in the first bytes of its lines; an
  // endless line is not held.
  lines->LimitLineLength(kMaxGrpRead);
  bool header = false;
  bool text = true;
  std::string_view line;
  while (lines->ReadLineView(&line)) {
    if (line.find('\0') != std::string_view::npos) text = false;
    header = header || HoldsGriHeader(line);
  }
  if (!lines->status().ok || total == 0) return true;
  return text && header && !HasGrpIdentifier(start);
}

}  // namespace

GrpReadResult ReadGrpGroup(std::string_view data, GrpGroup* group) {
  *group = GrpGroup();
  if (!ReadGrpHeader(data, &group->Header)) return GrpReadResult::kShortHeader;
  if (!HasGrpIdentifier(data)) return GrpReadResult::kNotGroupFile;
  const GrpHeader& header = group->Header;
  group->Name = GetString(data, header.NameOffset);
  std::vector<std::vector<GrpItemTag>> tags = ReadItemTags(data, header.GroupSize, header.ItemCount);
  for (int slot = 0; slot < static_cast<int>(header.ItemCount); ++slot) {
    uint16_t entry = 0;
    if (!GetWord(data, kGrpItemTableOffset + 2 * static_cast<size_t>(slot), &entry)) {
      group->UnreadableSlots.push_back(slot);
      continue;
    }
    if (entry == 0) continue;
    GrpGroupItem item;
    if (!ReadGrpItem(data, entry, &item.Record)) {
      group->UnreadableSlots.push_back(slot);
      continue;
    }
    item.Slot = slot;
    item.Title = GetString(data, item.Record.TitleOffset);
    item.Command = GetString(data, item.Record.CommandOffset);
    // Offset 0 would read the file identifier as a name.
    if (item.Record.IconPathOffset != 0) item.IconFile = GetString(data, item.Record.IconPathOffset);
    item.Tags = std::move(tags[static_cast<size_t>(slot)]);
    group->Items.push_back(std::move(item));
  }
  return GrpReadResult::kOk;
}

CommandParts SplitCommand(std::string_view command) {
  CommandParts parts;
  size_t blank = command.find(' ');
  if (blank == std::string_view::npos) {
    parts.Program = std::string(command);
  } else {
    parts.Program = std::string(command.substr(0, blank));
    parts.Parameters = std::string(command.substr(blank));
  }
  parts.Path = SplitPath(parts.Program);
  return parts;
}

std::vector<std::string> FormatGri(const GrpGroup& group, bool swap_header, std::string_view grp_name,
                                   std::string_view date) {
  const GrpHeader& header = group.Header;
  std::vector<std::string> lines = {
      kGriCommentLine,
      std::string(kGriCreatedBy) + kVersion,
      kGriCommentLine,
      std::string(kGriDecompiledAt).append(date),
      kGriCommentLine,
      kGriCommentLine,
      std::string(kGriSourceFile).append(grp_name).append(">"),
      kGriCommentLine,
      kGriHeaderSection,
      "Display=" + ShowCommandName(header.ShowCommand),
      NumberLine("UpperLeftX=", header.WindowLeft),
      NumberLine("UpperLeftY=", header.WindowTop),
      NumberLine("LowerRightX=", header.WindowRight),
      NumberLine("LowerRightY=", header.WindowBottom),
      NumberLine("PosX=", header.MinimizedX),
      NumberLine("PosY=", header.MinimizedY),
      "PRGName=" + group.Name,
  };
  for (const GrpGroupItem& item : group.Items) {
    lines.emplace_back();
    if (swap_header) {
      lines.push_back("[" + item.Command + "]");
      lines.push_back("IconTitle=" + item.Title);
    } else {
      lines.push_back("[" + item.Title + "]");
      CommandParts parts = SplitCommand(item.Command);
      lines.push_back("Command=" + parts.Path.name + parts.Path.ext + parts.Parameters);
      std::string exe_dir = parts.Path.drive + parts.Path.dir;
      if (!exe_dir.empty()) lines.push_back("EXEDir=" + exe_dir);
    }
    // An empty name is no icon file, as the compiler reads an empty IconFile.
    if (!item.IconFile.empty()) lines.push_back("IconFile=" + item.IconFile);
    lines.push_back(NumberLine("IconPosX=", item.Record.IconX));
    lines.push_back(NumberLine("IconPosY=", item.Record.IconY));
    lines.push_back(NumberLine("IconNr=", item.Record.IconIndex));
    for (const GrpItemTag& tag : item.Tags) {
      if (tag.Kind == kGrpTagPath) {
        lines.push_back("Path=" + tag.Path);
      } else if (tag.Kind == kGrpTagHotKey) {
        lines.push_back("ShortCut=" + std::to_string(tag.HotKey));
      } else if (tag.Kind == kGrpTagMinimized) {
        lines.push_back("Minimized=1");
      }
    }
  }
  return lines;
}

std::vector<std::string> FormatGriUndated(const GrpGroup& group, std::string_view grp_name) {
  std::vector<std::string> lines = FormatGri(group, false, grp_name, "");
  lines.erase(std::remove(lines.begin(), lines.end(), std::string(kGriDecompiledAt)), lines.end());
  return lines;
}

bool DecompileGrp(const RunOptions& options, const Logger& log, const std::string& grp, const std::string& gri) {
  log.Msg(5, kLogGrpName, grp);
  log.Msg(5, kLogGriName, gri);
  Console& console = *Sys().console;
  FileSystem& fs = *Sys().fs;

  // The group file is read before the GRI file is looked at, so that naming
  // the same file twice cannot empty the group file before it is read; the
  // failures are still reported in the order output first, input second.
  std::string data;
  Status read = ReadGroupBytes(fs, grp, &data);

  // The text is written beside the GRI file and put in its place in one
  // step, so a run stopped at any moment leaves the old or the whole new
  // text. The output is begun first, so its failure is reported first; but
  // when the input cannot be read, is no group file, or the GRI file is not
  // to be replaced, the new text is discarded and the GRI file keeps what
  // it held.
  GriRewriteMessages messages(log, console);
  FileRewrite rewrite(fs, gri, &messages);
  if (rewrite.refused()) return false;
  if (fs.IsDirectory(gri)) {
    log.Msg(1, kCantCreateOutput, gri);
    return false;
  }
  if (!rewrite.Begin()) return false;
  if (!read.ok) {
    SayRefusal(log, read.failure, grp, read.error);
    console.Out(kCantOpenInputHead + grp + kNameTail);
    return false;
  }
  GrpGroup group;
  switch (ReadGrpGroup(data, &group)) {
    case GrpReadResult::kShortHeader:
      console.Out(kHeaderReadError);
      return false;
    case GrpReadResult::kNotGroupFile:
      console.Out(kInvalidGrpFile);
      return false;
    case GrpReadResult::kOk:
      break;
  }
  if (fs.SameFile(grp, gri)) {
    console.Out(kGriIsGrpHead + gri + kNameTail);
    return false;
  }
  std::unique_ptr<ByteReader> old_gri;
  if (!options.Overwrite && rewrite.target_exists() && rewrite.ReadTarget(&old_gri).ok &&
      !MayReplaceWithGri(*old_gri)) {
    console.Out(kNotGriHead + gri + kNameTail);
    return false;
  }
  old_gri.reset();

  bool ok = group.UnreadableSlots.empty();
  for (int slot : group.UnreadableSlots) {
    console.Out(kCantReadItem + std::to_string(slot) + "\n");
  }
  if (!options.SwapHeader) {
    for (const GrpGroupItem& item : group.Items) LogCommandSplit(log, item.Command);
  }
  for (const std::string& line : FormatGri(group, options.SwapHeader, grp, Sys().clock->LocalTimeText())) {
    if (!WriteLine(rewrite.out(), line).ok) break;  // the failure sticks and is reported by Commit
  }
  return rewrite.Commit() && ok;
}

}  // namespace prask
