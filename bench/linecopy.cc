// The floor of the INI benchmarks: the least work that a rewrite of a text
// file one line at a time must do. `prask_linecopy IN OUT` reads IN line by
// line (a line ends at LF; a CR before the LF is dropped) and writes every
// line to OUT followed by CR LF, through buffered streams, holding one line
// in memory. Exit status 0 on success, 1 when a file cannot be read or
// written, 2 for a wrong command line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: prask_linecopy IN OUT\n";
    return 2;
  }
  // The buffers are set before the files are opened, as filebuf requires.
  std::vector<char> in_buffer(kBufferSize), out_buffer(kBufferSize);
  std::ifstream in;
  in.rdbuf()->pubsetbuf(in_buffer.data(), static_cast<std::streamsize>(in_buffer.size()));
  in.open(argv[1], std::ios::binary);
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  std::ofstream out;
  out.rdbuf()->pubsetbuf(out_buffer.data(), static_cast<std::streamsize>(out_buffer.size()));
  out.open(argv[2], std::ios::binary | std::ios::trunc);
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.write("\r\n", 2);
  }
  if (in.bad()) {
    std::perror(argv[1]);
    return 1;
  }
  out.close();
  if (!out) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
