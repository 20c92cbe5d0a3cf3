/*
 * Builds INI, group and GRI inputs from loop counters alone, with no random part, so a test can
 * predict what an item or key holds. The other half looks at folders after a run: a snapshot maps
 * relative paths to contents, so two of them can be compared directly, and two name tests pick out
 * temporary files.
 */
#include "tests/testing/app_samples.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/platform.h"
#include "tests/testing/fakes.h"
#include "tests/testing/grp_builder.h"

namespace prask {
namespace {

constexpr int kKeysPerSection = 100;

// An empty text is refused, so a name that stops right after its prefix does not count as
// numbered. The `unsigned char` parameter keeps bytes above 127 from reaching `isdigit` as
// negative values.
bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

}  // namespace

const char kSampleIniLastSection[] = "[Last]";

std::string SampleIni(size_t bytes) {
  std::string ini;
  // Whole sections are added until `bytes` is reached, so the text overshoots by up to one
  // section, somewhat over 6 KB, plus the closing one. The extra 8192 leaves room for that.
  ini.reserve(bytes + 8192);
  for (int section = 0; ini.size() < bytes; ++section) {
    if (section > 0) ini += "\r\n";
    ini += "[S" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < kKeysPerSection; ++key) {
      // The number in the value is unique across the text: key 5 of section 2 holds 205.
      ini += "K" + std::to_string(key) + "=value " + std::to_string(section * kKeysPerSection + key) +
             " of a generated INI file, long enough to look real\r\n";
    }
  }
  ini += "\r\n" + std::string(kSampleIniLastSection) + "\r\nK0=last\r\n";
  return ini;
}

std::string SampleGroup(int items) {
  GrpPlan plan;
  plan.Name = "Generated group";
  for (int i = 0; i < items; ++i) {
    BuiltItem item;
    // Eight icons to a row: item 10 lands at x 160, y 70.
    item.IconX = static_cast<int16_t>(i % 8 * 80);
    item.IconY = static_cast<int16_t>(i / 8 * 70);
    item.IconIndex = static_cast<int16_t>(i % 3);
    item.Title = "Item " + std::to_string(i);
    item.Command = "C:\\APPS\\PROG" + std::to_string(i) + ".EXE /option";
    if (i % 2 == 0) item.IconFile = "C:\\ICONS\\SET" + std::to_string(i) + ".ICO";
    plan.Slots.push_back(item);
    const uint16_t slot = static_cast<uint16_t>(i);
    // The three tag rules overlap on purpose of the counters: item 0 gets all three tags, item 15
    // a path and hot key 0x0350, item 1 none.
    if (i % 3 == 0) plan.Tags.push_back(PathTag(slot, "C:\\WORK\\DIR" + std::to_string(i)));
    if (i % 5 == 0) plan.Tags.push_back(HotKeyTag(slot, static_cast<uint16_t>(0x0341 + i)));
    if (i % 7 == 0) plan.Tags.push_back(MinimizedTag(slot));
  }
  std::string image = BuildGrp(plan);
  if (image.size() >= 32768) throw std::runtime_error("sample group too large");
  return image;
}

std::string SampleBulkyGri(int items, size_t bytes) {
  std::string gri = "[Group Info]\r\nDisplay=SW_SHOWNORMAL\r\nPRGName=Bulky group\r\n";
  std::vector<std::string> heads;
  for (int i = 0; i < items; ++i) {
    heads.push_back("\r\n[Bulky " + std::to_string(i) + "]\r\nCommand=C:\\BIN\\TOOL" + std::to_string(i) +
                    ".EXE\r\nPath=C:\\WORK\r\nIconNr=" + std::to_string(i % 4) + "\r\n");
  }
  // The sections' fixed text is made and measured first, because the filler is shared out from
  // what remains of `bytes`.
  size_t fixed = gri.size();
  for (const std::string& head : heads) fixed += head.size();
  const std::string filler_line = "IconPosX=12345\r\n; a comment line that is skipped\r\n";
  // Divisions round down, so the text tends to fall slightly short. The filler is 50 bytes long:
  // 10000 bytes left for 2 items give 100 repeats each. `items` must not be zero when bytes are
  // left over.
  const size_t per_item = bytes > fixed ? (bytes - fixed) / static_cast<size_t>(items) / filler_line.size() : 0;
  gri.reserve(bytes + 4096);
  for (int i = 0; i < items; ++i) {
    gri += heads[static_cast<size_t>(i)];
    for (size_t n = 0; n < per_item; ++n) gri += filler_line;
    // Must stay after the filler, so that this position replaces the 12345 set there; item 9 ends
    // with 80.
    gri += "IconPosX=" + std::to_string(i % 8 * 80) + "\r\n";
  }
  return gri;
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  Status listed = NativePlatform().fs->ListDirectory(dir, &names);
  // Throwing keeps an unreadable folder from passing for an empty one.
  if (!listed.ok) throw std::runtime_error("cannot list " + dir + ": " + listed.error);
  std::sort(names.begin(), names.end());
  return names;
}

const char kFolderMark[] = "<folder>";
const char kLinkMark[] = "<link> ";

namespace {

// `prefix` is empty or ends in "/", so it can be joined to a name as it stands.
void AddToSnapshot(const std::string& root, const std::string& prefix, std::map<std::string, std::string>* snapshot) {
  for (const std::string& name : NamesIn(root + "/" + prefix)) {
    const std::string relative = prefix + name;
    const std::string path = root + "/" + relative;
    struct stat st;
    // `lstat` describes a link itself. Following it could leave `root`, or recurse without end
    // through a link to a parent folder.
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
    if (S_ISLNK(st.st_mode)) {
      std::vector<char> target(static_cast<size_t>(st.st_size) + 1);
      ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      (*snapshot)[relative] = kLinkMark + std::string(target.data(), n > 0 ? static_cast<size_t>(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
      (*snapshot)[relative + "/"] = kFolderMark;
      AddToSnapshot(root, relative + "/", snapshot);
    } else {
      (*snapshot)[relative] = ReadFileBytes(path);
    }
  }
}

}  // namespace

std::map<std::string, std::string> FolderSnapshot(const std::string& dir) {
  std::map<std::string, std::string> snapshot;
  AddToSnapshot(dir, "", &snapshot);
  return snapshot;
}

bool IsReplacementTemp(const std::string& name) {
  const std::string infix = ".prask-";
  const size_t at = name.rfind(infix);
  // `at > 1` asks for at least one character between the leading dot and the infix: ".a.prask-12"
  // passes, ".prask-12" does not.
  return at != std::string::npos && at > 1 && name[0] == '.' && AllDigits(name.substr(at + infix.size()));
}

bool IsGrpEditTemp(const std::string& name) {
  const std::string head = "PRASK";
  if (!StartsWith(name, head)) return false;
  std::string rest = name.substr(head.size());
  const std::string bak = ".bak";
  // "PRASK12.bak" is cut to "12" and passes. "PRASK.bak" is not cut, and its ".bak" then fails the
  // digit test.
  if (rest.size() > bak.size() && rest.compare(rest.size() - bak.size(), bak.size(), bak) == 0) {
    rest.resize(rest.size() - bak.size());
  }
  return AllDigits(rest);
}

}  // namespace prask
