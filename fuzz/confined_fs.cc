/*
 * Turns the paths of file-system calls into paths under one root folder and refuses those that
 * could lead out of it. Each override first passes its path or paths through Confine, which checks
 * the remaining budget and LeavesFolder, and reaches the wrapped file system only when that
 * succeeds. On a refusal the methods that return a Status answer EACCES and the yes-or-no ones
 * answer false. The budget is shared by all of them and starts at zero, so every call is refused
 * until SetBudget has given a positive number.
 */
#include "fuzz/confined_fs.h"

#include <cerrno>

namespace prask::fuzz {
namespace {

Status Refused() { return Status::FromErrno(EACCES); }

}  // namespace

bool LeavesFolder(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  size_t start = 0;
  // `start` can equal the size, for an empty path or after a trailing separator; that last
  // component is empty and the next step ends the loop. A `start` beyond the size would make
  // compare() throw.
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    // Whole components are compared: "a/../b" is caught with start 2 and end 4, while "a..b" and
    // "..." pass.
    if (path.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

bool ConfinedFileSystem::Confine(const std::string& path, bool directory, std::string* real) {
  if (budget_ <= 0 || LeavesFolder(path)) return false;
  // Only an accepted path costs budget. A call with two paths spends two, and one whose second
  // path is refused has still spent one.
  --budget_;
  if (path.empty()) {
    *real = directory ? root_ : std::string();
  } else {
    *real = root_ + "/" + path;
  }
  return true;
}

// Only the opening is charged: the reader comes straight from the inner file system, so reading
// lines through it spends nothing more.
Status ConfinedFileSystem::OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) {
  std::string real;
  if (!Confine(path, false, &real)) return Refused();
  return inner_.OpenLines(real, reader);
}

Status ConfinedFileSystem::ReadAll(const std::string& path, std::string* data) {
  std::string real;
  if (!Confine(path, false, &real)) return Refused();
  return inner_.ReadAll(real, data);
}

Status ConfinedFileSystem::Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) {
  std::string real;
  if (!Confine(path, false, &real)) return Refused();
  return inner_.Create(real, mode, out);
}

Status ConfinedFileSystem::BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) {
  std::string real;
  if (!Confine(path, false, &real)) return Refused();
  return inner_.BeginReplace(real, out);
}

bool ConfinedFileSystem::Exists(const std::string& path) {
  std::string real;
  return Confine(path, false, &real) && inner_.Exists(real);
}

bool ConfinedFileSystem::IsDirectory(const std::string& path) {
  std::string real;
  return Confine(path, false, &real) && inner_.IsDirectory(real);
}

// A refused `name` ends the test before `path` is looked at, so `path` then costs nothing.
bool ConfinedFileSystem::IsOnlyNameOf(const std::string& name, const std::string& path) {
  std::string real_name, real_path;
  return Confine(name, false, &real_name) && Confine(path, false, &real_path) &&
         inner_.IsOnlyNameOf(real_name, real_path);
}

bool ConfinedFileSystem::SameFile(const std::string& a, const std::string& b) {
  std::string real_a, real_b;
  return Confine(a, false, &real_a) && Confine(b, false, &real_b) && inner_.SameFile(real_a, real_b);
}

Status ConfinedFileSystem::ListDirectory(const std::string& dir, std::vector<std::string>* names) {
  std::string real;
  if (!Confine(dir, true, &real)) return Refused();
  return inner_.ListDirectory(real, names);
}

Status ConfinedFileSystem::Remove(const std::string& path) {
  std::string real;
  if (!Confine(path, false, &real)) return Refused();
  return inner_.Remove(real);
}

Status ConfinedFileSystem::Rename(const std::string& from, const std::string& to) {
  std::string real_from, real_to;
  // Both paths are settled before the inner call, so a refused target leaves the source where it
  // was.
  if (!Confine(from, false, &real_from) || !Confine(to, false, &real_to)) return Refused();
  return inner_.Rename(real_from, real_to);
}

Status ConfinedFileSystem::Link(const std::string& from, const std::string& to) {
  std::string real_from, real_to;
  if (!Confine(from, false, &real_from) || !Confine(to, false, &real_to)) return Refused();
  return inner_.Link(real_from, real_to);
}

Status ConfinedFileSystem::Copy(const std::string& from, const std::string& to) {
  std::string real_from, real_to;
  if (!Confine(from, false, &real_from) || !Confine(to, false, &real_to)) return Refused();
  return inner_.Copy(real_from, real_to);
}

Status ConfinedFileSystem::CreateTempFile(const std::string& dir, std::string* name) {
  std::string real;
  // With `true`, an empty `dir` means the root folder. On a refusal the name is cleared, so that
  // the caller cannot take an older value for a new file.
  if (!Confine(dir, true, &real)) {
    name->clear();
    return Refused();
  }
  // The name is bare, so the caller joins it to `dir` as it gave it.
  return inner_.CreateTempFile(real, name);
}

// The identity is reset before the path is checked, so a refusal leaves a default one and not what
// the caller held before.
Status ConfinedFileSystem::Identify(const std::string& path, FileIdentity* identity) {
  *identity = FileIdentity();
  std::string real;
  if (!Confine(path, false, &real)) return Refused();
  return inner_.Identify(real, identity);
}

Status ConfinedFileSystem::LockForRewrite(const std::string& path, const LockWaitNotice& notice,
                                          std::unique_ptr<FileLock>* lock) {
  std::string real;
  if (!Confine(path, false, &real)) return Refused();
  return inner_.LockForRewrite(real, notice, lock);
}

}  // namespace prask::fuzz
