// Generated input files for runs of the binary, of any size, and a look at
// what a run left in a folder.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace prask {

// The name of the last section of SampleIni.
extern const char kSampleIniLastSection[];

// An INI text of about `bytes` bytes (CR LF line ends): sections [S0], [S1]
// ... of 100 keys each, named K0 to K99, the last section named
// kSampleIniLastSection. It is already in the form the pass writes, so an
// edit changes only what its commands change.
std::string SampleIni(size_t bytes);

// A group file of `items` items titled "Item 0", "Item 1" ..., with commands,
// icon files and some working directories, hot keys and minimized flags.
std::string SampleGroup(int items);

// A GRI text of about `bytes` bytes for a group of `items` items: each item
// section holds its keys, then many more lines that set IconPosX again (the
// last one counts) and comments, so reading it takes long while the group
// stays small.
std::string SampleBulkyGri(int items, size_t bytes);

// The names in `dir`, sorted.
std::vector<std::string> NamesIn(const std::string& dir);

// Everything under `dir`: each file's path relative to `dir` with its bytes;
// a folder as its path and a trailing "/" with kFolderMark, a symbolic link
// as its path with kLinkMark and where it points.
std::map<std::string, std::string> FolderSnapshot(const std::string& dir);
extern const char kFolderMark[];
extern const char kLinkMark[];

// True when `name` is a temporary file of a replacement (".NAME.prask-" and
// digits).
bool IsReplacementTemp(const std::string& name);

// True when `name` is a temporary GRI file of a GRP edit ("PRASK" and
// digits) or its INI backup (the same with ".bak").
bool IsGrpEditTemp(const std::string& name);

}  // namespace prask
