// The seam between prask and the operating system. The engine reaches files,
// the environment, the console, the clock and the users and groups only
// through the interfaces here; the real implementation is POSIX
// (platform/posix_*.cc) or Win32 (platform/win32_*.cc), and tests install
// fakes with ScopedPlatform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prask {

// What a failed call met, where prask says it in words of its own rather
// than with the system's text alone.
enum class Failure {
  kSystem,           // the system's error, as `error` says
  kLinkNotFollowed,  // a symbolic link in a shared folder, not followed (see FileSystem)
  kNotRegular,       // the file to be replaced is no regular file (a FIFO, device, socket, folder)
  kChanged,          // the file to be replaced is no longer the one that was read
  kFlushFailed,      // the new content took the name, but its folder could not be flushed to disk
};

// The outcome of a platform call: ok, or failed with the system's error text
// (the C library's message for the error number, e.g. "No such file or
// directory") and what kind of failure it is.
struct Status {
  bool ok = true;
  std::string error;
  Failure failure = Failure::kSystem;

  static Status Ok() { return Status(); }
  static Status Error(std::string text) { return Status{false, std::move(text)}; }
  // The system's text for `err` (an errno value).
  static Status FromErrno(int err);
  // A failure of kind `failure`, with the system's text `text` for it.
  static Status Failed(Failure failure, std::string text) { return Status{false, std::move(text), failure}; }
};

// What a file is, so that a rewrite can tell whether the file under a name
// is still the one it read: the same file (device and inode, or volume and
// file index), of the same size, last written at the same time.
struct FileIdentity {
  bool exists = false;
  bool regular = false;    // a regular file
  bool directory = false;  // a folder; neither: a FIFO, a device, a socket
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modified = 0;  // the time of the last write, in the system's finest unit

  // True when both name no file, or the same file unchanged.
  bool SameAs(const FileIdentity& other) const {
    if (!exists || !other.exists) return exists == other.exists;
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified;
  }
};

// A line as it stands in the data: its text, and right after it the line
// end that ended it ("\n", "\r\n", "\r", or nothing for a last line
// without one).
struct RawLine {
  std::string_view text;
  std::string_view end;
  // Of a line of ReadRawLine: the bytes from text.data() up to here (the
  // line, its line end and the lines after it that the reader holds) stay
  // where they are until a call returns kMoving, so that the caller may
  // look ahead into them. Null for a line of any other kind.
  const char* held_end = nullptr;
};

// What a ReadRawLine call gave.
enum class RawRead {
  kLine,    // the next line
  kMoving,  // no line yet: the reader moves its buffer on the next call
  kEnd,     // the end of the data, or a read error (see status())
};

// Reads a text file one line at a time, as every text file of prask is read:
// a UTF-8 byte-order mark at the very start is skipped, LF ends a line, CR LF
// is one line end, a CR not followed by LF ends a line too, a 0x1A byte ends
// the data, and a last line without a line end counts. Lines are returned
// without their line end, of any length.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // Stores the next line in *line and returns true; returns false at the end
  // of the data or on a read error (see status()).
  virtual bool ReadLine(std::string* line) = 0;
  // As ReadLine, but *line views the line where the reader holds it, valid
  // until the next call: no copy is made.
  virtual bool ReadLineView(std::string_view* line) {
    if (!ReadLine(&view_line_)) return false;
    *line = view_line_;
    return true;
  }
  // The lines as they stand, for a caller that writes the lines it leaves
  // alone straight from the reader's buffer, many at once: the views of
  // every line read this way stay valid over further calls until one
  // returns kMoving; the call after that moves the buffer on. Not to be
  // mixed with ReadLine or ReadLineView on one reader.
  virtual RawRead ReadRawLine(RawLine* line) = 0;
  // Right after ReadRawLine gave a line: the next call is to give the line
  // that starts at `line_start`, a place after the line given, up to its
  // RawLine::held_end and right after a line end; the lines before it are
  // passed over, their views valid as those of the lines read. False, and
  // nothing passed over, when the reader cannot.
  virtual bool SkipTo(const char* /*line_start*/) { return false; }
  // Once ReadRawLine has met the end of the data at a 0x1A byte: that byte
  // and every byte after it to the end of the file, a block at a time in
  // *block (valid until the next call, which also ends the views of the
  // lines); false when no bytes are left, when the data did not end at a
  // 0x1A byte, or on a read error.
  virtual bool ReadAfterData(std::string_view* block) = 0;
  // From the next line on, a line of more than `max_bytes` bytes is not
  // held whole: it is given as its first `max_bytes` + 1 bytes, with
  // LineTooLong() true, and the rest of it is skipped, to its line end, as
  // it is read, so that an endless line costs no more memory than a short
  // one. The default reader has no limit.
  virtual void LimitLineLength(size_t /*max_bytes*/) {}
  // True when the line just read was cut at the limit.
  virtual bool LineTooLong() const { return false; }
  // True when the file began with a UTF-8 byte-order mark.
  virtual bool HadByteOrderMark() const = 0;
  // Ok unless a read failed.
  virtual Status status() const = 0;

 private:
  std::string view_line_;  // what the ReadLineView of a reader without one of its own views
};

// A file read as the bytes it holds, a block at a time.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Stores up to `size` of the next bytes in `buffer` and their count in
  // *count; a count of 0 means the end of the file.
  virtual Status Read(char* buffer, size_t size, size_t* count) = 0;
};

// A file open for writing. Writes are buffered; Flush hands them to the
// system. The first failure sticks: later calls return it again.
// Bytes in room of their own, which a file may take over whole instead of
// copying them (OutputFile::WriteBlock).
struct ByteBlock {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;      // the bytes in use, from the start
  size_t capacity = 0;  // the room
  std::string_view view() const { return std::string_view(bytes.get(), size); }
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual Status Write(std::string_view data) = 0;
  // Writes the bytes of *block as Write does and leaves *block empty: a
  // file that hands its bytes on later may take the room itself, where
  // Write would copy the bytes, and give other room back, of any capacity.
  virtual Status WriteBlock(ByteBlock* block) {
    const Status status = Write(block->view());
    block->size = 0;
    return status;
  }
  virtual Status Flush() = 0;
  // Flushes and closes; further writes fail.
  virtual Status Close() = 0;
  // The line end WriteLine gives the lines of this file: CR LF, as every
  // file prask writes has, unless the file says otherwise (an INI file that
  // keeps its LF line ends).
  virtual std::string_view LineEnd() const { return "\r\n"; }
};

// Writes `text` and the line end of `out`.
Status WriteLine(OutputFile& out, std::string_view text);

// What of the old file a replacement could not give the new one; the
// replacement goes on without it.
struct NotKept {
  bool owner = false;       // its owner or group (a file of another user, and no right to give it back)
  bool attributes = false;  // an extended attribute (an access list, a security label, a user attribute)
};

// The new content of an existing (or new) file, written to a temporary file
// in the target's directory, named after the target: `.NAME.prask-` and
// digits for a target NAME (platform/temp_names.h; see also
// FileSystem::RemoveLeftovers). Commit flushes it to disk, gives it what the
// target has (its owner and group as far as the process may give them, its
// extended attributes and its permission bits, in an order that never lets
// anyone more at it than at the old file) and renames it over the target,
// so that the target holds either its complete old or its complete new
// content at every moment. When the target is a symbolic link, the file it
// points to is replaced and the link stays. Destroying an uncommitted
// replacement removes the temporary file, and so does an interrupted run
// (FileSystem::RemoveIfInterrupted). The engine replaces files through a
// FileRewrite (src/base/file_rewrite.h), which holds the lock and the
// backup around it.
class Replacement {
 public:
  virtual ~Replacement() = default;
  virtual OutputFile& out() = 0;
  // Puts the new content in place when the file under the target's name
  // is still `expected` (what it was when it was read; a target that did
  // not exist must still not exist); otherwise fails with kChanged, and the
  // target stays as it is. Fails with kFlushFailed when the folder cannot
  // be flushed to disk after the rename: the new content is in place then.
  virtual Status Commit(const FileIdentity& expected) = 0;
  // What the new file could not take over from the old one, once committed.
  virtual NotKept not_kept() const { return NotKept(); }
  // The folder the new content goes to, as a name for messages ("." for the
  // current one).
  virtual std::string folder() const { return "."; }
};

// Told once, while a lock is awaited, that the wait has lasted a second:
// the folder whose lock it is, as a name for messages.
using LockWaitNotice = std::function<void(const std::string& folder)>;

// A mark on a file that the run made, to be removed again should the run
// be interrupted (see FileSystem::RemoveIfInterrupted).
class RemovalMark {
 public:
  virtual ~RemovalMark() = default;
};

// An advisory lock on a file, released when the object goes or the process
// dies.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Links in shared folders: wherever a file system of the system follows a
// symbolic link to reach a file whose content it opens, replaces or
// creates, it keeps the rule of Linux's protected_symlinks even where the
// system does not: a link that stands in a folder that is sticky and
// writable by others is followed only when it belongs to the user running
// prask or to the folder's owner. Otherwise the call fails with
// kLinkNotFollowed and nothing is written. The name it finally reaches is
// opened without following anything it did not check.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens `path` for reading as text.
  virtual Status OpenLines(const std::string& path, std::unique_ptr<LineReader>* reader) = 0;
  // Reads the whole file as bytes.
  virtual Status ReadAll(const std::string& path, std::string* data) = 0;
  // Opens `path` to be read as bytes, as they are, however large. The
  // default holds the whole file in memory (through ReadAll); a file system
  // that can, streams it.
  virtual Status OpenBytes(const std::string& path, std::unique_ptr<ByteReader>* reader);
  // Creates `path` for writing, emptying an existing file; a new file gets
  // `mode` less the umask.
  virtual Status Create(const std::string& path, unsigned mode, std::unique_ptr<OutputFile>* out) = 0;
  // Starts replacing `path` (which need not exist) as Replacement describes.
  virtual Status BeginReplace(const std::string& path, std::unique_ptr<Replacement>* out) = 0;
  // Stores in *identity what the file that `path` leads to is, as a
  // replacement of it would find it (links followed as the class comment
  // says); a name under which nothing stands gives `exists` false and Ok.
  // Opens nothing that could make it wait (a FIFO). The default knows only
  // whether a file or a folder is there.
  virtual Status Identify(const std::string& path, FileIdentity* identity);
  // True when `path` names an existing file or directory (links followed).
  virtual bool Exists(const std::string& path) = 0;
  // True when `path` names an existing directory.
  virtual bool IsDirectory(const std::string& path) = 0;
  // True when anything stands under the name `path`: a file, a directory or
  // a symbolic link, also one that leads nowhere. The default asks Exists,
  // which misses a link that leads nowhere.
  virtual bool NameTaken(const std::string& path) { return Exists(path); }
  // True when the name `name` is the only name of the file that `path`
  // leads to (through symbolic links, say), so that removing `name` would
  // remove that file. False when either does not exist.
  virtual bool IsOnlyNameOf(const std::string& name, const std::string& path) = 0;
  // True when the names `a` and `b` lead to one and the same file (through
  // symbolic links, or as two hard links of it). False when either does not
  // exist.
  virtual bool SameFile(const std::string& a, const std::string& b) = 0;
  // The names in directory `dir` ("" is the current directory), without . and ..
  virtual Status ListDirectory(const std::string& dir, std::vector<std::string>* names) = 0;
  virtual Status Remove(const std::string& path) = 0;
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Makes `to` a hard link to the file `from` names (a symbolic link is
  // followed); `to` must not exist.
  virtual Status Link(const std::string& from, const std::string& to) = 0;
  // Copies the bytes and the permission bits of `from` to the new file `to`.
  virtual Status Copy(const std::string& from, const std::string& to) = 0;
  // Creates a new, empty file in `dir` ("" is the current directory) under a
  // name that no other process can take between choosing and opening it:
  // `PRASK` and digits (platform/temp_names.h).
  // Stores the bare name (without directory) in *name; on failure *name is
  // the name that was tried.
  virtual Status CreateTempFile(const std::string& dir, std::string* name) = 0;
  // Waits for the exclusive advisory lock that guards rewrites of the files
  // in the directory of `path` (the directory of the file a symbolic link
  // names), telling `notice` (when given) once the wait has lasted a second.
  // Only a process that may write in that directory can hold the lock. The
  // lock goes with the object, or with the process.
  virtual Status LockForRewrite(const std::string& path, const LockWaitNotice& notice,
                                std::unique_ptr<FileLock>* lock) = 0;
  // Removes the temporary files that replacements of `path` (the file a
  // symbolic link names) left behind when their run was stopped before
  // committing or discarding them: `.NAME.prask-` and digits beside it, not
  // those of other targets. Call it only while holding LockForRewrite of
  // `path`: every run that replaces a file holds that lock from
  // BeginReplace until its replacement is committed or gone, so no file of
  // a live run is among them. The default removes nothing.
  virtual void RemoveLeftovers(const std::string& /*path*/) {}
  // Waits for the exclusive advisory lock that guards an edit of the file
  // `path` as a whole (reading it, changing it, writing it back), also when
  // it is written back through a Replacement: the lock is granted on the
  // file that then stands under the name. The lock goes with the object, or
  // with the process. As with LockForRewrite, only a process that may write
  // in the file's directory can hold it, and `notice` hears of a long wait.
  // Take it before any LockForRewrite. Fails when the file cannot be
  // opened. A file system without such locks leaves *lock empty and
  // returns Ok.
  virtual Status LockForEdit(const std::string& /*path*/, const LockWaitNotice& /*notice*/,
                             std::unique_ptr<FileLock>* /*lock*/) {
    return Status::Ok();
  }
  // Marks `path`, a file this run made, to be removed should the run be
  // interrupted (SIGINT, SIGTERM or SIGHUP on POSIX, Ctrl+C or the console
  // closing on Windows) while the mark lives; the process then ends as the
  // interruption asks. A file system without real files gives no mark.
  virtual std::unique_ptr<RemovalMark> RemoveIfInterrupted(const std::string& /*path*/) { return nullptr; }
};

// The process environment. Lookup ignores ASCII case; the first matching
// entry wins. Names and values are text as the INI files prask edits hold
// it: on POSIX the bytes as they stand; on Windows in the ANSI code page,
// as the system's "A" functions read and write them (see win32_env.cc).
class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> Get(std::string_view name) = 0;
  // Gives the first entry whose name matches without regard to case the new
  // value, keeping that entry's spelling; creates `name` as written when none
  // matches. Returns false when the environment cannot be changed.
  virtual bool Set(std::string_view name, std::string_view value) = 0;
  // True when the value that Get gives for `name` holds "?" in place of
  // characters its code page lacks; false when that value is whole or
  // `name` is not set. The default: every value is whole.
  virtual bool LosesCharacters(std::string_view /*name*/) { return false; }
  // The value of `name` as the name of a file or folder (TEMP), spelled as
  // every name prask gives the system's file calls (UTF-8 on Windows). The
  // default is Get.
  virtual std::optional<std::string> GetPath(std::string_view name) { return Get(name); }
};

// Standard input, output and error.
class Console {
 public:
  virtual ~Console() = default;
  virtual void Out(std::string_view text) = 0;  // buffered
  virtual void FlushOut() = 0;
  virtual void Err(std::string_view text) = 0;  // written at once
  // Reads one byte of standard input; -1 at its end.
  virtual int ReadChar() = 0;
  // True when standard input and standard output are both a terminal, so
  // that someone reads what is written and can answer. The default is false.
  virtual bool Interactive() { return false; }
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time in the 24-character form
  // "Sat Jan 14 09:05:30 1995".
  virtual std::string LocalTimeText() = 0;
};

// The users and groups of the system, as far as the membership test asks
// them: who is logged in, which groups a name finds and who their members
// are, and whose name a user's ID is. The POSIX directory reads the user and
// group database, the Windows one the process token; src/conditions/
// bindery.h answers the network client calls of the test from it.
class GroupDirectory {
 public:
  // A user's or a group's ID, the same for the life of the directory. A
  // user's ID is never 0: the network client calls read 0 as an empty
  // entry of a member set.
  using Id = uint32_t;

  struct Group {
    std::string name;         // as the system spells it
    Id id = 0;                // differs from that of every other group a search finds
    std::vector<Id> members;  // user IDs, in the system's order
  };

  virtual ~GroupDirectory() = default;
  // The login user's name and ID; false when the system names none.
  virtual bool LoginUser(std::string* name, Id* id) = 0;
  // The groups that `name` finds, each with its members, in the system's
  // order. Which names find a group is the system's rule: on POSIX its name
  // without regard to ASCII case, on Windows also DOMAIN\name.
  virtual std::vector<Group> GroupsNamed(const std::string& name) = 0;
  // The group spelled exactly `name`; none where only a search finds groups.
  virtual std::optional<Group> GroupSpelled(const std::string& /*name*/) { return std::nullopt; }
  // The name of the user with ID `id`; false when there is none.
  virtual bool UserName(Id id, std::string* name) = 0;
};

// Everything prask reaches of the system.
struct Platform {
  FileSystem* fs = nullptr;
  Environment* env = nullptr;
  Console* console = nullptr;
  Clock* clock = nullptr;
  GroupDirectory* groups = nullptr;
};

// The platform in use: the native one unless a ScopedPlatform is alive.
Platform& Sys();

// The real platform of this system: POSIX or Win32.
Platform& NativePlatform();

// The arguments of the command line after the program's name, as the byte
// strings prask works with: argv on POSIX; on Windows the system's UTF-16
// command line in UTF-8 (see platform/win32.h).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Installs `platform` for its lifetime (tests, and runs that try what they
// would change). A part left null is not the real one: using it prints
// which part was used and aborts, so that a test cannot reach the system
// unawares. To keep a part of the platform in use, copy Sys() and change
// the parts to replace.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(const Platform& platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform previous_;
};

}  // namespace prask
