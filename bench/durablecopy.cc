// The durable-copy floor of the INI benchmarks: the least that writing the
// same bytes safely costs, which any rewrite that survives a crash must pay.
// `prask_durablecopy IN OUT` reads IN in blocks, writes them to a new OUT,
// flushes OUT to disk (fsync) and then flushes its folder, so that the name
// survives a crash as well as the bytes. Nothing looks at lines. Exit status
// 0 on success, 1 when a file cannot be read, written or flushed, 2 for a
// wrong command line.
//
// It is meant to be the cheapest such copy, so that a ratio to it flatters
// nothing. One process does it all, as prask does: `cp` followed by `sync
// FILE` would add the start of a second process to every run (about as much
// as a small edit takes) and would still leave the folder unflushed. The
// disk is set to work on every 8 MB as soon as it is written, so that the
// flush at the end waits for the last part only, as prask's does.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Large enough that the system calls cost little beside the copying, small
// enough to stay in the processor's cache between the read and the write
// (a block of 1 MB made the copy of 100 MB slower by a fifth here).
constexpr std::size_t kBlockSize = 1 << 16;

// How much is written before the disk is set to work on it.
constexpr off_t kWritebackStep = off_t{8} << 20;

void Fail(const char* what) { std::fprintf(stderr, "prask_durablecopy: %s: %s\n", what, std::strerror(errno)); }

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The folder that holds `path`, as open() takes it.
std::string FolderOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: prask_durablecopy IN OUT\n");
    return 2;
  }
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    Fail(argv[1]);
    return 1;
  }
  const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    Fail(argv[2]);
    return 1;
  }
  std::vector<char> block(kBlockSize);
  off_t written = 0;
  off_t sent = 0;  // what the disk was set to work on
  for (;;) {
    ssize_t n = ::read(in, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(argv[1]);
      return 1;
    }
    if (n == 0) break;
    if (!WriteAll(out, block.data(), static_cast<std::size_t>(n))) {
      Fail(argv[2]);
      return 1;
    }
    written += n;
    if (written - sent >= kWritebackStep) {
      // Starts the writing of these pages without waiting for it; the fsync
      // below still waits for every byte.
      ::sync_file_range(out, sent, written - sent, SYNC_FILE_RANGE_WRITE);
      sent = written;
    }
  }
  if (::fsync(out) != 0 || ::close(out) != 0) {
    Fail(argv[2]);
    return 1;
  }
  ::close(in);
  const std::string folder = FolderOf(argv[2]);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) {
    Fail(folder.c_str());
    return 1;
  }
  ::close(dir);
  return 0;
}
