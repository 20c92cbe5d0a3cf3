/*
 * Sets up the surroundings of one fuzz input and offers the helpers that targets use to prepare
 * files, inspect them and report a finding. The scratch folder and the confined file system over
 * it are made once per process and shared by all runs, so the FuzzRun constructor empties the
 * folder and renews the budget each time before it installs the platform. Write, Read and Names go
 * to the folder directly, past the confined file system. A failed check or a failed setup step
 * ends in Fail, which does not return.
 */
#include "fuzz/fuzz_platform.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/ini/command_store.h"
#include "src/base/log.h"

namespace prask::fuzz {
namespace {

// PRASK_FUZZ_TMP when set (run.sh points it at a folder of its own), else
// memory-backed /dev/shm where there is one, since every INI edit syncs its
// file to disk, else TMPDIR or /tmp.
std::string ScratchParent() {
  // A variable that is set but empty counts as unset, here and for TMPDIR below.
  if (const char* dir = std::getenv("PRASK_FUZZ_TMP"); dir != nullptr && *dir != '\0') return dir;
  struct stat st;
  if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  if (const char* dir = std::getenv("TMPDIR"); dir != nullptr && *dir != '\0') return dir;
  return "/tmp";
}

// Level 0 is the folder the walk started from, which is kept for the next run. Returning 0 keeps
// the walk going even when an entry could not be removed.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW* ftw) {
  if (ftw->level > 0) ::remove(path);
  return 0;
}

// FTW_DEPTH visits the contents of a folder before the folder, which must be empty to be removed.
// FTW_PHYS does not follow symbolic links, so a link is removed and its target is left alone. The
// walk holds at most 16 directories open.
void EmptyFolder(const std::string& dir) { ::nftw(dir.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

// The scratch folder of this process, made at the first run and removed
// with its contents when the process exits normally. A process that stops
// on a finding leaves it as the input left it; run.sh removes the folder
// it gave them all.
const std::string& ScratchRoot() {
  static const std::string root = [] {
    std::string pattern = ScratchParent() + "/prask-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable buffer with a terminating zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) Fail("cannot make the scratch folder");
    return std::string(buffer.data());
  }();
  // Registered after `root` is complete: exit handlers and static destructors run in reverse
  // order, so the handler still finds the string alive.
  static const bool removed_at_exit = [] {
    std::atexit([] {
      EmptyFolder(ScratchRoot());
      ::rmdir(ScratchRoot().c_str());
    });
    return true;
  }();
  (void)removed_at_exit;
  return root;
}

ConfinedFileSystem& Confined() {
  static ConfinedFileSystem fs(*NativePlatform().fs, ScratchRoot());
  return fs;
}

// The group directory FuzzRun describes.
void FillDirectory(FakeGroupDirectory* groups) {
  constexpr GroupDirectory::Id kFuzzId = 1;
  constexpr GroupDirectory::Id kOtherId = 2;
  groups->login = "FUZZ";
  groups->login_id = kFuzzId;
  groups->names = {{kFuzzId, "FUZZ"}, {kOtherId, "OTHER"}};
  // EVERYONE gets 42 members: OTHER, the 40 IDs from 100 to 139, then FUZZ, so a search for FUZZ
  // has to get past all the others.
  std::vector<GroupDirectory::Id> everyone = {kOtherId};
  for (GroupDirectory::Id id = 100; id < 140; ++id) everyone.push_back(id);  // no user's
  everyone.push_back(kFuzzId);
  groups->groups = {{"ADMINS", 0x1001, {kFuzzId}},
                    {"STAFF", 0x1002, {kOtherId}},
                    {"EMPTY", 0x1003, {}},
                    {"EVERYONE", 0x1004, everyone}};
}

}  // namespace

FuzzRun::FuzzRun(bool temp_dir, bool no_login_user, long budget) {
  const std::string& root = ScratchRoot();
  // Must come before the "tmp" folder is made below, which it would otherwise delete.
  EmptyFolder(root);
  Confined().SetBudget(budget);
  env.entries() = {{"USER", "FUZZ"}, {"INI", "A.INI"}, {"CMD", "A.CMD"}, {"GRP", "A.GRP"},
                   {"GRI", "A.GRI"}, {"ICM", "B.ICM"}, {"EMPTY", ""}};
  if (temp_dir) {
    ::mkdir((root + "/tmp").c_str(), 0700);
    env.entries().emplace_back("TEMP", "tmp");
  }
  FillDirectory(&groups);
  // Has to follow FillDirectory, which sets the login name.
  if (no_login_user) groups.login.clear();
  Platform platform;
  platform.fs = &Confined();
  platform.env = &env;
  platform.console = &console;
  platform.clock = &clock_;
  platform.groups = &groups;
  // The platform points at members of this object. `scoped_` is declared after them all and so is
  // destroyed first, while they still exist.
  scoped_ = std::make_unique<ScopedPlatform>(platform);
}

FuzzRun::~FuzzRun() = default;

void FuzzRun::Write(const std::string& name, std::string_view bytes) const {
  std::string path = ScratchRoot() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) Fail("cannot write a file of the scratch folder");
  // An empty view may hold a null pointer, so fwrite is skipped and the file is just left empty. A
  // short write counts as a failure.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    Fail("cannot write a file of the scratch folder");
  }
  std::fclose(file);
}

// An empty file gives an empty string and not nullopt, so a caller comparing before and after can
// tell a removed file from an emptied one.
std::optional<std::string> FuzzRun::Read(const std::string& name) const {
  std::string path = ScratchRoot() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

std::vector<std::string> FuzzRun::Names() const {
  std::vector<std::string> names;
  DIR* dir = ::opendir(ScratchRoot().c_str());
  if (dir == nullptr) Fail("cannot list the scratch folder");
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // readdir promises no order; sorting makes the list the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SplitInput(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> parts;
  const char* text = reinterpret_cast<const char*>(data);
  size_t start = 0;
  // Stops one part short of `count`, leaving the rest for the tail. With count 2, the bytes A 0 B
  // 0 C give "A" and then the three bytes B 0 C.
  while (parts.size() + 1 < count) {
    const void* zero = start < size ? std::memchr(text + start, 0, size - start) : nullptr;
    if (zero == nullptr) break;
    size_t end = static_cast<size_t>(static_cast<const char*>(zero) - text);
    parts.emplace_back(text + start, end - start);
    start = end + 1;
  }
  // A zero as the last byte leaves `start` equal to `size`, which adds an empty part: A 0 gives
  // "A" and "", while A alone gives one part. Empty input gives one empty part, so the first part
  // exists whenever `count` is above 0.
  if (start <= size && count > 0) parts.emplace_back(text + start, size - start);
  return parts;
}

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  // abort runs no exit handlers, so the scratch folder keeps the files of the failing input.
  std::abort();
}

}  // namespace prask::fuzz
