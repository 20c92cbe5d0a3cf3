// Freeing the blocks of a large removed file outside the process.
#pragma once

namespace prask {

// Removing a name is quick; what takes time is the file system freeing
// the blocks of the last name's file, when its last reference goes: some
// 40 ms for 100 MB on a disk that is told of every freed block. A run
// that replaced a large file would wait for it at its very end, after
// the new content is safely in place.
//
// Takes `fd`, the last reference to a file whose last name was removed,
// and hands it to a short-lived process of its own (detached, in a
// session of its own, holding nothing else of this one: no terminal, no
// pipe a caller waits on, no lock), which lets it go once this process
// has let go of its copy; the freeing then happens there. `fd` is closed
// in this process either way; where no process can be had, the freeing
// happens here as before. Leaves no child to wait for.
void ReleaseAside(int fd);

}  // namespace prask
