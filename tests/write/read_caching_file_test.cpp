// The read windows of the change command answer exactly as the file would, before and after
// writes, and never answer from bytes whose write failed.

#include "write/read_caching_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "write_test_support.h"

namespace velmor::test {
namespace {

Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
  return bytes;
}

TEST(ReadCachingFile, AnswersAsTheFileDoesThroughRandomReadsAndWrites) {
  // Several windows' worth of file, with reads and writes near one another and far apart.
  const std::size_t size = 5 * ReadCachingFile::kWindowSize + 123;
  MemoryArchiveFile direct(Pattern(size));
  MemoryArchiveFile underCache(Pattern(size));
  ReadCachingFile cached(underCache, static_cast<std::int64_t>(size));
  std::mt19937 rng(7);
  for (int step = 0; step < 20000; ++step) {
    const auto position = static_cast<std::int64_t>(rng() % (size + 64));  // sometimes past the end
    const std::size_t length = rng() % 8 == 0 ? rng() % (2 * ReadCachingFile::kWindowSize) : 1 + rng() % 64;
    if (rng() % 4 == 0 && position + static_cast<std::int64_t>(length) <= static_cast<std::int64_t>(size)) {
      Bytes data(length);
      for (auto& b : data) b = static_cast<std::uint8_t>(rng());
      ASSERT_TRUE(direct.WriteAt(position, data).ok());
      ASSERT_TRUE(cached.WriteAt(position, data).ok());
    } else {
      Bytes fromDirect(length), fromCache(length);
      const FileStatus a = direct.ReadAt(position, fromDirect);
      const FileStatus b = cached.ReadAt(position, fromCache);
      ASSERT_EQ(a.ok(), b.ok()) << "step " << step << " at " << position << " length " << length;
      if (a.ok()) {
        ASSERT_EQ(fromDirect, fromCache) << "step " << step;
      }
    }
  }
  EXPECT_EQ(direct.bytes(), underCache.bytes());
}

// Nothing to read is answered as the file answers it, inside a window held already too
// (a header with an empty extra field reads zero bytes).
TEST(ReadCachingFile, AnEmptyReadAnswersAsTheFileDoes) {
  const std::size_t size = 3 * ReadCachingFile::kWindowSize;
  MemoryArchiveFile direct(Pattern(size));
  MemoryArchiveFile underCache(Pattern(size));
  ReadCachingFile cached(underCache, static_cast<std::int64_t>(size));
  Bytes one(1);
  ASSERT_TRUE(cached.ReadAt(100, one).ok());  // a window is held from here on
  for (const std::int64_t position :
       {std::int64_t{0}, std::int64_t{100}, static_cast<std::int64_t>(size), static_cast<std::int64_t>(size) + 10}) {
    SCOPED_TRACE(position);
    std::vector<std::uint8_t> nothing;
    EXPECT_EQ(cached.ReadAt(position, nothing).ok(), direct.ReadAt(position, nothing).ok());
  }
}

TEST(ReadCachingFile, FewReadsReachTheFile) {
  const std::size_t size = 3 * ReadCachingFile::kWindowSize;
  MemoryArchiveFile file(Pattern(size));
  ReadCachingFile cached(file, static_cast<std::int64_t>(size));
  Bytes field(46);
  // Two interleaved runs in file order, as central records and local headers are visited.
  for (std::size_t at = 0; at + 46 <= ReadCachingFile::kWindowSize; at += 100) {
    ASSERT_TRUE(cached.ReadAt(static_cast<std::int64_t>(at), field).ok());
    ASSERT_TRUE(cached.ReadAt(static_cast<std::int64_t>(2 * ReadCachingFile::kWindowSize + at / 2), field).ok());
  }
  EXPECT_LE(file.reads(), 3);
}

TEST(ReadCachingFile, RangeOfAFailedWriteIsReadFromTheFileAgain) {
  for (const int systemError : {EIO, 0}) {  // fails, or comes up short having written half
    const Bytes original = Pattern(4096);
    MemoryArchiveFile file(original);
    ReadCachingFile cached(file, static_cast<std::int64_t>(original.size()));
    Bytes before(16);
    ASSERT_TRUE(cached.ReadAt(100, before).ok());  // the window now holds the range
    file.AddFault({FileOp::Write, 1, systemError});
    ASSERT_FALSE(cached.WriteAt(100, Bytes(16, 0xEE)).ok());
    Bytes after(16);
    ASSERT_TRUE(cached.ReadAt(100, after).ok());
    EXPECT_EQ(after, Slice(file.bytes(), 100, 16)) << "errno " << systemError;
  }
}

}  // namespace
}  // namespace velmor::test
