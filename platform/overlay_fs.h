// File systems that show what a run changes. The overlay keeps every change
// in memory over a file system that stays as it was, so a whole run (an INI
// edit, a GRP edit with its temporary files, a batch whose later lines read
// what earlier ones wrote) can be tried without touching a file; the
// recorder passes every call on and keeps the old content of each file just
// before the run first changes it. Both then tell which files differ.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace prask {

// One file whose content a run changed, under the name the run first gave
// it. A file that did not exist (or no longer exists) has no content.
struct FileChange {
  std::string name;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

class PreviewFileSystem : public FileSystem {
 public:
  // The files whose content (or existence) differs from what it was before
  // the run, in the order the run first wrote to them. Backups (the files
  // made by Link or Copy, and whatever later became of them) and temporary
  // files are not among them, nor are files written through another
  // FileSystem, such as the log.
  virtual std::vector<FileChange> Changes() = 0;
};

// Reads come from `base` until the run writes a file; from then on they come
// from what the run wrote. Every write, removal, link and copy stays in
// memory: `base` sees reads, existence tests and directory listings,
// nothing else (its locks neither: the run writes nothing they guard). Names are compared after dropping "." and
// empty components ("./a//b" is "a/b"); symbolic links are not followed, so
// a file edited through a link reads as edited under the link's name only.
// Writability is not tried: a file that the run could not write reads as
// written.
std::unique_ptr<PreviewFileSystem> MakeOverlayFileSystem(FileSystem& base);

// Passes every call on to `base`, reading a file's old content first when
// the run is about to change it.
std::unique_ptr<PreviewFileSystem> MakeRecordingFileSystem(FileSystem& base);

}  // namespace prask
