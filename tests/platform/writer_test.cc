// Writing a file on a thread of its own.
#include "platform/posix_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "platform/posix_sync.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

// Bytes that differ from place to place, so that a block written twice, out
// of order or not at all shows.
std::string Numbered(size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += std::to_string(i) + ",";
  text.resize(size);
  return text;
}

TEST(BackgroundWriter, WritesEveryByteInOrderOverManyBlocks) {
  ScratchDir dir;
  const int fd = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "head;", 5), 5);
  const std::string text = Numbered(9 * BackgroundWriter::kBlockSize + 777);
  {
    BackgroundSync sync(fd);
    BackgroundWriter writer(fd, &sync, 5);
    // Pieces smaller than a block, one of several blocks, and ones that
    // end right at a block's end.
    const size_t sizes[] = {1, 4000, BackgroundWriter::kBlockSize - 4001, 3 * BackgroundWriter::kBlockSize + 5, 70000};
    size_t at = 0;
    for (size_t i = 0; at < text.size(); ++i) {
      const size_t size = std::min(sizes[i % 5], text.size() - at);
      ASSERT_TRUE(writer.Write(std::string_view(text).substr(at, size)).ok);
      at += size;
    }
    ASSERT_TRUE(writer.Drain().ok);
    // Drained: everything is in the file already.
    EXPECT_TRUE(dir.Read("out") == "head;" + text);
    ASSERT_TRUE(writer.Write("tail").ok);
    EXPECT_TRUE(writer.Finish().ok);
    EXPECT_TRUE(writer.Write(";after").ok);  // written by the caller now
    EXPECT_TRUE(writer.Drain().ok);
    EXPECT_TRUE(sync.Finish().ok);
  }
  ::close(fd);
  EXPECT_TRUE(dir.Read("out") == "head;" + text + "tail;after");
}

// Blocks handed over whole go in their place among the bytes written, and
// the room given back can be filled and handed again.
TEST(BackgroundWriter, HandedBlocksKeepTheirPlace) {
  ScratchDir dir;
  const int fd = ::open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  const std::string text = Numbered(12 * BackgroundWriter::kBlockSize);
  {
    BackgroundWriter writer(fd, nullptr, 0);
    ByteBlock block;
    block.bytes.reset(new char[5000]);
    block.capacity = 5000;
    for (size_t at = 0, i = 0; at < text.size(); ++i) {
      if (i % 3 == 0) {
        // Written: copied into the writer's own block.
        const size_t size = std::min<size_t>(777, text.size() - at);
        ASSERT_TRUE(writer.Write(std::string_view(text).substr(at, size)).ok);
        at += size;
      } else {
        const size_t size = std::min(block.capacity, text.size() - at);
        ASSERT_GT(size, 0u);
        std::memcpy(block.bytes.get(), text.data() + at, size);
        block.size = size;
        ASSERT_TRUE(writer.Hand(&block).ok);
        EXPECT_EQ(block.size, 0u);
        ASSERT_NE(block.bytes, nullptr);
        at += size;
      }
    }
    EXPECT_TRUE(writer.Finish().ok);
  }
  ::close(fd);
  EXPECT_TRUE(dir.Read("out") == text);
}

TEST(BackgroundWriter, AFailedWriteSticksAndStopsTheWriting) {
  const int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  BackgroundWriter writer(fd, nullptr, 0);
  const std::string block(BackgroundWriter::kBlockSize, 'x');
  for (int i = 0; i < 2 * static_cast<int>(BackgroundWriter::kMaxBlocks); ++i) writer.Write(block);
  const Status drained = writer.Drain();
  EXPECT_FALSE(drained.ok);
  EXPECT_EQ(drained.error, "No space left on device");
  EXPECT_FALSE(writer.Write("more").ok);
  EXPECT_FALSE(writer.Finish().ok);
  ::close(fd);
}

TEST(BackgroundWriter, AFileSmallerThanABlockIsWrittenWhenDrained) {
  ScratchDir dir;
  const int fd = ::open(dir.File("small").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  BackgroundWriter writer(fd, nullptr, 0);
  ASSERT_TRUE(writer.Write("one line\r\n").ok);
  EXPECT_EQ(dir.Read("small"), "");
  ASSERT_TRUE(writer.Drain().ok);
  EXPECT_EQ(dir.Read("small"), "one line\r\n");
  ::close(fd);
}

}  // namespace
}  // namespace prask
