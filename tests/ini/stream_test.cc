// The pass holds one line at a time: the memory it uses does not grow with
// the size of the INI file.
#include <malloc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <cstring>
#include <string>

#include "platform/text_lines.h"
#include "src/ini/cmd_parser.h"
#include "src/ini/pass.h"
#include "src/ini/search.h"
#include "src/ini/command_store.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"

#if defined(__SANITIZE_ADDRESS__)
#define PRASK_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRASK_OWN_ALLOCATOR 1
#endif
#endif

namespace prask {
namespace {

#ifdef PRASK_OWN_ALLOCATOR

TEST(PassMemoryTest, MemoryDoesNotGrowWithTheFile) {
  GTEST_SKIP() << "the sanitizer's allocator keeps no glibc heap figures";
}

#else

// Counts what is written and keeps nothing.
class CountingOutput : public OutputFile {
 public:
  Status Write(std::string_view data) override {
    bytes += data.size();
    return Status::Ok();
  }
  Status Flush() override { return Status::Ok(); }
  Status Close() override { return Status::Ok(); }
  size_t bytes = 0;
};

// The memory in use through malloc, in bytes (glibc): the heap and the
// blocks large enough to be mapped on their own.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// An INI text of `sections` sections that the commands below touch in every
// way: keys changed, deleted, numbered, replaced, long lines.
std::string MakeIni(int sections) {
  std::string ini;
  for (int i = 0; i < sections; ++i) {
    ini += "[App " + std::to_string(i % 50) + "]\r\n";
    ini += "Window=0 0 640 480\r\nFont" + std::to_string(i % 7) + "=Helv\r\n";
    ini += "drivers=a,b,c\r\n;comment line\r\npath = C:\\APP" + std::to_string(i) + "\r\n";
    ini += "long=" + std::string(static_cast<size_t>(200 + i % 300), 'x') + "\r\n\r\n";
  }
  return ini;
}

// The greatest heap in use while the pass reads `ini`, sampled whenever the
// reader asks for more bytes (every 64 KB).
size_t PeakDuringPass(const std::string& ini, size_t* written) {
  RunOptions options;
  CommandSet commands;
  for (const char* command : {"+[App 1]Window=1 1 1 1", "-[App 2]path", "![App 3]Font=Arial", "r[]Helv=Tms",
                              ">[App 4]drivers=,d", "#[App 5]long", "&[App 6]k=v", "R[App 7]APP=Prog"}) {
    ParseCmdLine(LogAt(options.Verbose), command, &commands);
  }
  std::unique_ptr<CommandSearch> search = MakeCommandSearch(SearchFor(options.Verbose), std::move(commands));
  size_t offset = 0;
  size_t peak = 0;
  auto reader = MakeLineReader([&](char* buffer, size_t size, Status*) -> long {
    peak = std::max(peak, HeapInUse());
    const size_t n = std::min(size, ini.size() - offset);
    std::memcpy(buffer, ini.data() + offset, n);
    offset += n;
    return static_cast<long>(n);
  });
  CountingOutput out;
  IniPass(LogAt(options.Verbose), *search, reader.get(), out);
  *written = out.bytes;
  return peak;
}

TEST(PassMemoryTest, MemoryDoesNotGrowWithTheFile) {
  TestPlatform platform;
  // Both texts are held throughout, so both passes start from the same heap.
  const std::string small = MakeIni(500);
  const std::string large = MakeIni(40000);
  size_t small_written = 0;
  size_t large_written = 0;
  const size_t small_peak = PeakDuringPass(small, &small_written);
  const size_t large_peak = PeakDuringPass(large, &large_written);
  ASSERT_GT(large_written, 50 * small_written);  // the pass read and wrote it all
  ASSERT_GT(large_peak, large.size());           // the figures see the held texts
  // A file eighty times the size may cost a few buffers more, no more.
  EXPECT_LT(large_peak, small_peak + 256 * 1024);
}

#endif

}  // namespace
}  // namespace prask
