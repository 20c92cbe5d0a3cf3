#include "src/progman/gri_to_grp.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>

#include "platform/platform.h"
#include "src/base/file_rewrite.h"
#include "src/base/rewrite_messages.h"
#include "src/progman/converter_messages.h"
#include "src/progman/grp_format.h"
#include "src/progman/grp_icons.h"
#include "src/base/text.h"
#include "src/base/exit.h"
#include "src/base/log.h"

namespace prask {
namespace {

// A GRI text is read in pieces of at most this many bytes.
constexpr size_t kGriPieceSize = 254;

// A line longer than this could never fit a group file (below 32 KB): the
// reading stops there rather than hold an endless line.
constexpr size_t kMaxGriLine = size_t{1} << 20;

constexpr char kGriHeaderSection[] = "[Group Info]";

// Messages about the GRI text (standard output).
constexpr char kInvalidDisplayHead[] = "Invalid Display=<";
constexpr char kInvalidDisplayTail[] = "> in header\n";
constexpr char kInvalidHeaderKey[] = "Invalid key found in header <";
constexpr char kInvalidItemKey[] = "Invalid key found in Icon <";
constexpr char kKeyOutsideSection[] = "Key outside of any section <";
constexpr char kNameTail[] = ">\n";
constexpr char kCommandWithSwap[] = "Key <Command> found, but /s command in commandline\n";
constexpr char kTitleWithoutSwap[] = "Key <IconTitle found>, but no /s command in commandline\n";

// Progress messages (level 5).
constexpr char kLogGrpName[] = "GRP-CO-GRP: ";
constexpr char kLogGriName[] = "GRP-CO-GRI: ";

// Failures.
constexpr char kCantOpenGri[] = "Can't open GRI-File\n";
constexpr char kNoMemoryForItem[] = "Not enough memory";
constexpr char kNoMemoryForValue[] = "Out of memory\n";
constexpr char kNoMemoryForImage[] = "Not enough memory to create GRP file\n";
constexpr char kTooLargeHead[] = "GRP file too large, not written <";
constexpr char kCantCreateOutHead[] = "Can't create outfile <";
constexpr char kNotTextHead[] = "GRI file is not a text file <";
constexpr char kNotGroupHead[] = "Not a group file, not replaced <";
constexpr char kGrpIsGriHead[] = "GRP file is the GRI file <";
constexpr char kUnchanged[] = "GRP file unchanged: ";

// The window a group gets when the GRI text gives it no size: room for a
// row of up to eight icons, one more row for every further eight.
constexpr int kIconCellWidth = 80;
constexpr int kIconsPerRow = 8;
constexpr int kWideWindowWidth = 640;
constexpr int kIconRowHeight = 93;

enum class Section { kNone, kHeader, kItem };

// Calls `piece` with each piece of a GRI line as the compiler reads it: at
// most kGriPieceSize bytes, cut at a zero byte.
template <typename Piece>
void ForEachGriPiece(std::string_view line, Piece piece) {
  std::string_view rest = line;
  do {
    std::string_view part = rest.substr(0, kGriPieceSize);
    rest.remove_prefix(part.size());
    piece(part.substr(0, part.find('\0')));
  } while (!rest.empty());
}

bool IsGriHeaderPiece(std::string_view piece) {
  return !piece.empty() && piece[0] == '[' && EqualUpper(piece, kGriHeaderSection);
}

// The reading state of one GRI text.
class GriReader {
 public:
  // The group and the messages belong to the caller and must outlive the reader.
  GriReader(bool swap_header, GriGroup* group, std::string* messages)
      : swap_header_(swap_header), group_(group), messages_(messages) {}

  // Takes one piece of a line, at most kGriPieceSize bytes.
  void Piece(std::string_view piece, bool* creating_item) {
    if (piece.empty() || piece[0] == ';') return;
    if (piece[0] == '[') {
      // Only the first [Group Info] is the header: the decompiler writes it
      // first, and a later one is the section of an item of that name.
      if (!header_seen_ && IsGriHeaderPiece(piece)) {
        header_seen_ = true;
        section_ = Section::kHeader;
      } else {
        *creating_item = true;
        group_->Items.emplace_back();
        *creating_item = false;
        StartItem(piece.size() >= 2 ? piece.substr(1, piece.size() - 2) : std::string_view());
        section_ = Section::kItem;
      }
      return;
    }
    size_t equal = piece.find('=');
    std::string_view key = piece.substr(0, equal);
    std::string_view value = equal == std::string_view::npos ? std::string_view() : piece.substr(equal + 1);
    switch (section_) {
      case Section::kNone:
        messages_->append(kKeyOutsideSection).append(key).append(kNameTail);
        break;
      case Section::kHeader:
        HeaderKey(key, value);
        break;
      case Section::kItem:
        ItemKey(key, value);
        break;
    }
  }

 private:
  void StartItem(std::string_view name) {
    // The section name fills the title, or the command when the names are swapped. The other one
    // comes from a key of the section, Command or IconTitle.
    GriItem& item = group_->Items.back();
    if (swap_header_) {
      item.Command = std::string(name);
    } else {
      item.Title = std::string(name);
    }
  }

  void HeaderKey(std::string_view key, std::string_view value) {
    if (EqualUpper(key, "DISPLAY")) {
      // The position of the name in the table is the number stored. An unknown name leaves
      // ShowCommand as it was and only adds a message.
      for (int show = 0; show < kGrpShowCommandCount; ++show) {
        if (EqualUpper(value, kGrpShowCommandNames[show])) {
          group_->ShowCommand = static_cast<uint16_t>(show);
          return;
        }
      }
      messages_->append(kInvalidDisplayHead).append(value).append(kInvalidDisplayTail);
    } else if (EqualUpper(key, "UpperLeftX")) {
      group_->WindowLeft = Number(value);
    } else if (EqualUpper(key, "UpperLeftY")) {
      group_->WindowTop = Number(value);
    } else if (EqualUpper(key, "LowerRightX")) {
      group_->WindowRight = Number(value);
    } else if (EqualUpper(key, "LowerRightY")) {
      group_->WindowBottom = Number(value);
    } else if (EqualUpper(key, "PosX")) {
      group_->MinimizedX = Number(value);
    } else if (EqualUpper(key, "PosY")) {
      group_->MinimizedY = Number(value);
    } else if (EqualUpper(key, "PRGName")) {
      group_->Name = std::string(value);
    } else {
      messages_->append(kInvalidHeaderKey).append(key).append(kNameTail);
    }
  }

  void ItemKey(std::string_view key, std::string_view value) {
    // There is a last item here: section_ becomes kItem only after one was added.
    GriItem& item = group_->Items.back();
    if (EqualUpper(key, "IconFile")) {
      item.IconFile = std::string(value);
    } else if (EqualUpper(key, "Path")) {
      item.WorkDir = std::string(value);
    } else if (EqualUpper(key, "EXEDir")) {
      item.ExeDir = std::string(value);
    } else if (EqualUpper(key, "Command")) {
      // The message does not stop the key: its value still replaces the command taken from the
      // section name. IconTitle does the same for the title without the swap.
      if (swap_header_) messages_->append(kCommandWithSwap);
      item.Command = std::string(value);
    } else if (EqualUpper(key, "IconTitle")) {
      if (!swap_header_) messages_->append(kTitleWithoutSwap);
      item.Title = std::string(value);
    } else if (EqualUpper(key, "IconPosX")) {
      item.IconX = Number(value);
    } else if (EqualUpper(key, "IconPosY")) {
      item.IconY = Number(value);
    } else if (EqualUpper(key, "IconNr")) {
      item.IconIndex = Number(value);
    } else if (EqualUpper(key, "ShortCut")) {
      // The hot key stays an unsigned word, while positions and the icon number go through Number
      // and become signed.
      item.HotKey = GriNumber(std::string(value));
    } else if (EqualUpper(key, "Minimized")) {
      // Only the exact text 1 sets it; "1 " or "yes" clears it.
      item.Minimized = value == "1";
    } else {
      messages_->append(kInvalidItemKey).append(key).append(kNameTail);
    }
  }

  static int16_t Number(std::string_view value) { return AsSigned(GriNumber(std::string(value))); }

  bool swap_header_;
  GriGroup* group_;
  std::string* messages_;
  // Decides where a key goes. Once a section header was met it does not return to kNone, so the
  // message about keys outside a section can only come before the first header.
  Section section_ = Section::kNone;
  bool header_seen_ = false;
};

// Keeps the low 16 bits, so 65536 would give 0. BuildGrpImage relies on its checks against
// kGrpFileLimit to give up an image whose offsets no longer fit.
uint16_t OffsetWord(size_t offset) { return static_cast<uint16_t>(offset & 0xFFFFu); }

// Appends a tag head and returns where it stands.
size_t AppendTag(std::string* image, uint16_t kind, uint16_t item, size_t size) {
  // Room for the head is made first, and WriteGrpTag then fills it in at pos. Only the head is
  // written here: the caller appends the tag's data directly after it and counts that data in
  // size.
  size_t pos = image->size();
  image->append(kGrpTagHeadSize, '\0');
  GrpTag tag;
  tag.Kind = kind;
  tag.Item = item;
  tag.Size = OffsetWord(size);
  WriteGrpTag(tag, pos, image);
  return pos;
}

// The closing NUL gives even an empty text one byte, and so an offset that can be pointed at.
void AppendString(std::string* image, std::string_view text) {
  image->append(text);
  image->push_back('\0');
}

// Must cover the same conditions as the tag loop in BuildGrpImage. A property tested there but not
// here would be lost in a group where no item has another tag.
bool HasTags(const GriItem& item) { return item.HotKey != 0 || item.Minimized || !item.WorkDir.empty(); }

// Reads the GRI text `gri` for the group file `grp` into *group and prints
// the converter's texts about it. Returns false, printed, when the text
// cannot be read whole, is no text, or holds a line longer than any group
// can hold (an endless one, say); ends the program when memory runs out.
bool ReadGriFile(const RunOptions& options, const Logger& log, Console& console, const std::string& gri,
                 const std::string& grp, GriGroup* group) {
  std::unique_ptr<LineReader> reader;
  Status opened = Sys().fs->OpenLines(gri, &reader);
  if (!opened.ok) {
    SayRefusal(log, opened.failure, gri, opened.error);
    console.Out(kCantOpenGri);
    return false;
  }
  reader->LimitLineLength(kMaxGriLine);
  std::string messages;
  GriReadStatus read_status = GriReadStatus::kOk;
  bool read_ok = true;
  try {
    std::vector<std::string> lines;
    std::string line;
    while (reader->ReadLine(&line)) {
      // A NUL byte is no part of a text: the file is binary (a group file
      // named in the wrong place, say) and makes no group.
      if (line.find('\0') != std::string::npos) {
        console.Out(kNotTextHead + gri + kNameTail);
        return false;
      }
      if (reader->LineTooLong()) {
        console.Out(kTooLargeHead + grp + kNameTail);
        return false;
      }
      lines.push_back(line);
    }
    // A text cut short by a read error would make a group that lost items.
    read_ok = reader->status().ok;
    if (read_ok) read_status = ReadGriLines(lines, options.SwapHeader, group, &messages);
  } catch (const std::bad_alloc&) {
    read_status = GriReadStatus::kNoMemoryForValue;
  }
  console.Out(messages);
  if (!read_ok) {
    console.Out(kCantOpenGri);
    return false;
  }
  if (read_status == GriReadStatus::kNoMemoryForItem) {
    console.Out(kNoMemoryForItem);
    EndProgram(kExitOutOfMemory);
  }
  if (read_status == GriReadStatus::kNoMemoryForValue) {
    console.Out(kNoMemoryForValue);
    EndProgram(kExitOutOfMemory);
  }
  return true;
}

// The compile's words for the steps of its rewrite of the group file.
class GrpRewriteMessages : public ConverterRewriteMessages {
 public:
  using ConverterRewriteMessages::ConverterRewriteMessages;

  void Failed(RewriteStep step, const std::string& name, const Status& status) override {
    if (step == RewriteStep::kBegin) {
      console_.Out(kCantCreateOutHead + name + kNameTail);
      EndProgram(kExitCantCreate);
    }
    SayWriteFailed(log_, name, status);
  }
};

// The bytes of the group file being replaced, which lend their icon images;
// empty when there is none or it cannot be read.
std::string ReplacedBytes(FileRewrite& rewrite) {
  std::string replaced;
  try {
    if (!rewrite.ReadTarget(&replaced).ok) replaced.clear();
  } catch (const std::bad_alloc&) {
    replaced = std::string();
  }
  return replaced;
}

// The header of the image of `group` with `slots` item slots, but for the
// offsets and sizes that follow from the image's layout. The window gets
// its default size when the GRI text gives it none.
GrpHeader HeaderOf(const GriGroup& group, size_t slots) {
  const size_t items = group.Items.size();
  GrpHeader header;
  header.ShowCommand = static_cast<uint16_t>(group.ShowCommand & 0xFFu);
  header.WindowLeft = group.WindowLeft;
  header.WindowTop = group.WindowTop;
  header.WindowRight = group.WindowRight;
  header.WindowBottom = group.WindowBottom;
  if (header.WindowRight == 0 && header.WindowBottom == 0 && items > 0) {
    long right =
        items < static_cast<size_t>(kIconsPerRow + 1) ? kIconCellWidth * static_cast<long>(items) : kWideWindowWidth;
    long bottom = kIconRowHeight * (static_cast<long>(items / kIconsPerRow) + 1);
    header.WindowRight = AsSigned(static_cast<uint16_t>(right & 0xFFFF));
    header.WindowBottom = AsSigned(static_cast<uint16_t>(bottom & 0xFFFF));
  }
  header.MinimizedX = group.MinimizedX;
  header.MinimizedY = group.MinimizedY;
  header.ItemCount = OffsetWord(slots);
  return header;
}

// Appends the item records of `group` with their strings (and the icon
// images `icons` lends) to *out, entering each in the item table; sets
// *any_icon when an image came over. False when an offset would no longer
// fit a 16-bit word.
bool AppendItems(const GriGroup& group, GrpIconStock* icons, std::string* out, bool* any_icon) {
  for (size_t i = 0; i < group.Items.size(); ++i) {
    if (out->size() >= kGrpFileLimit) return false;
    const GriItem& item = group.Items[i];
    size_t record_pos = out->size();
    PutWord(out, kGrpItemTableOffset + 2 * i, OffsetWord(record_pos));
    out->append(kGrpItemSize, '\0');
    GrpItem record;
    record.IconX = item.IconX;
    record.IconY = item.IconY;
    record.IconIndex = item.IconIndex;
    record.TitleOffset = OffsetWord(out->size());
    AppendString(out, item.Title);
    record.CommandOffset = OffsetWord(out->size());
    if (item.Command) out->append(item.ExeDir);
    AppendString(out, item.Command ? *item.Command : std::string());
    // Without an icon file the offset points at an empty string: the
    // Program Manager reads a name at any offset, 0 included.
    record.IconPathOffset = OffsetWord(out->size());
    AppendString(out, item.IconFile);
    if (const GrpIconImage* icon = icons->Take(item.Title, item.IconFile, item.IconIndex)) {
      *any_icon = true;
      for (int part = 0; part < kGrpIconPartCount; ++part) {
        record.IconOffset[part] = OffsetWord(out->size());
        record.IconSize[part] = OffsetWord(icon->Parts[part].size());
        out->append(icon->Parts[part]);
      }
    }
    WriteGrpItem(record, record_pos, out);
  }
  return true;
}

// Appends the tag list of `group` (hot keys, minimized items, working
// directories) to *out, when an item has a tag. False when the image would
// grow too large.
bool AppendTags(const GriGroup& group, std::string* out) {
  if (std::none_of(group.Items.begin(), group.Items.end(), HasTags)) return true;
  AppendTag(out, kGrpTagStart, kGrpTagNoItem, kGrpStartTagSize);
  out->append(kGrpIdentifier, kGrpIdentifierSize);
  for (size_t i = 0; i < group.Items.size(); ++i) {
    const GriItem& item = group.Items[i];
    uint16_t slot = OffsetWord(i);
    if (item.HotKey != 0) {
      AppendTag(out, kGrpTagHotKey, slot, kGrpHotKeyTagSize);
      out->append(2, '\0');
      PutWord(out, out->size() - 2, item.HotKey);
    }
    if (item.Minimized) AppendTag(out, kGrpTagMinimized, slot, kGrpTagHeadSize);
    if (!item.WorkDir.empty()) {
      AppendTag(out, kGrpTagPath, slot, kGrpTagHeadSize + item.WorkDir.size() + 1);
      AppendString(out, item.WorkDir);
    }
    if (out->size() >= kGrpFileLimit) return false;
  }
  AppendTag(out, kGrpTagEnd, kGrpTagNoItem, 0);
  return true;
}

}  // namespace

GriReadStatus ReadGriLines(const std::vector<std::string>& lines, bool swap_header, GriGroup* group,
                           std::string* messages) {
  bool creating_item = false;
  try {
    GriReader reader(swap_header, group, messages);
    for (const std::string& line : lines) {
      ForEachGriPiece(line, [&](std::string_view piece) { reader.Piece(piece, &creating_item); });
    }
  } catch (const std::bad_alloc&) {
    return creating_item ? GriReadStatus::kNoMemoryForItem : GriReadStatus::kNoMemoryForValue;
  }
  return GriReadStatus::kOk;
}

bool HoldsGriHeader(std::string_view line) {
  bool header = false;
  ForEachGriPiece(line, [&](std::string_view piece) { header = header || IsGriHeaderPiece(piece); });
  return header;
}

// Leading blanks are skipped, reading stops at the first character that is no digit, and a text
// without a number gives 0. The low 16 bits are kept: -5 gives 65531 and 70000 gives 4464.
uint16_t GriNumber(const std::string& text) {
  long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<uint16_t>(static_cast<unsigned long>(value) & 0xFFFFu);
}

GrpBuildStatus BuildGrpImage(const GriGroup& group, std::string* image, std::string_view replaced) {
  try {
    GrpIconStock icons(replaced);
    const size_t slots = std::max<size_t>(group.Items.size(), 1);
    GrpHeader header = HeaderOf(group, slots);
    if (kGrpItemTableOffset + 2 * slots >= kGrpFileLimit) return GrpBuildStatus::kTooLarge;
    std::string& out = *image;
    out.assign(kGrpItemTableOffset + 2 * slots, '\0');
    header.NameOffset = OffsetWord(out.size());
    AppendString(&out, group.Name);
    out.push_back('\0');
    bool any_icon = false;
    if (!AppendItems(group, &icons, &out, &any_icon)) return GrpBuildStatus::kTooLarge;
    header.GroupSize = OffsetWord(out.size());
    if (!AppendTags(group, &out) || out.size() >= kGrpFileLimit) return GrpBuildStatus::kTooLarge;
    if (any_icon) header.DisplayData = icons.DisplayData();
    WriteGrpHeader(header, &out);
    PutWord(&out, kGrpChecksumOffset, GrpChecksum(out));
  } catch (const std::bad_alloc&) {
    return GrpBuildStatus::kNoMemory;
  }
  return GrpBuildStatus::kOk;
}

std::string GrpBackupName(const std::string& grp) {
  // A name that already ends in b would be its own backup, so it gets none; KeepGrpBackup takes
  // the empty name as nothing to do. Otherwise only the last character changes: MAIN.GRP gives
  // MAIN.GRb.
  if (grp.empty() || grp.back() == 'b') return std::string();
  std::string backup = grp;
  backup.back() = 'b';
  return backup;
}

bool CompileGri(const RunOptions& options, const Logger& log, const std::string& grp, const std::string& gri) {
  log.Msg(5, kLogGrpName, grp);
  log.Msg(5, kLogGriName, gri);
  Console& console = *Sys().console;
  // The text would be read from the group file it then replaces.
  if (Sys().fs->SameFile(grp, gri)) {
    console.Out(kGrpIsGriHead + grp + kNameTail);
    return false;
  }
  GriGroup group;
  if (!ReadGriFile(options, log, console, gri, grp, &group)) return false;

  GrpRewriteMessages messages(log, console);
  FileRewrite rewrite(*Sys().fs, grp, &messages);
  if (rewrite.refused()) return false;
  const std::string replaced = ReplacedBytes(rewrite);
  // A file of another kind under the group file's name (the GRI text, with
  // the names swapped) is not given up, unless /o asks to overwrite it.
  if (!options.Overwrite && !replaced.empty() &&
      replaced.compare(0, kGrpIdentifierSize, kGrpIdentifier, kGrpIdentifierSize) != 0) {
    console.Out(kNotGroupHead + grp + kNameTail);
    return false;
  }
  std::string image;
  switch (BuildGrpImage(group, &image, replaced)) {
    case GrpBuildStatus::kNoMemory:
      console.Out(kNoMemoryForImage);
      EndProgram(kExitOutOfMemory);
    case GrpBuildStatus::kTooLarge:
      console.Out(kTooLargeHead + grp + kNameTail);
      return false;
    case GrpBuildStatus::kOk:
      break;
  }
  // With /b the old group file stays under its backup name, made once: an
  // existing backup stays as it is, and a name ending in b has none. The
  // old file asked to be kept is not given up without its backup.
  if (options.Backup) {
    BackupPlan plan;
    plan.policy = BackupPolicy::kIfNameFree;
    plan.name = GrpBackupName(grp);
    BackupOutcome outcome;
    if (!rewrite.MakeBackup(plan, &outcome)) return false;
  }
  bool unchanged = false;
  if (!rewrite.ReplaceWith(image, &unchanged)) return false;
  if (unchanged) log.Msg(5, kUnchanged, grp);
  return true;
}

}  // namespace prask
