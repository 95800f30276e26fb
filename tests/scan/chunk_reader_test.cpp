// The read-ahead windows hand out exactly the bytes at the offsets asked for, whatever the
// window sizes, and spare the source a read per step.

#include "scan/chunk_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "scan_recorder.h"
#include "support/byte_fixtures.h"

namespace velmor::test {
namespace {

Bytes Expected(const Bytes& all, std::int64_t offset, std::size_t length) {
  Bytes slice(length, 0);
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint64_t at = static_cast<std::uint64_t>(offset) + i;
    if (at < all.size()) slice[i] = all[at];
  }
  return slice;
}

TEST(ChunkReader, ChunksAndReadsMatchTheBytesForAnyWindowSizes) {
  std::mt19937 random(20240315);
  Bytes bytes(300'000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());

  for (const auto& [ahead, side] :
       {std::pair<std::size_t, std::size_t>{4000, 1}, {4001, 97}, {65536, 65536}, {1 << 20, 1 << 16}}) {
    MemoryByteSource source(bytes);
    ChunkReader reader(source, ahead, side);
    std::int64_t position = 0;
    for (int i = 0; i < 3000; ++i) {
      // Mostly forward like a scan, sometimes anywhere, sometimes at or past the end.
      const int kind = static_cast<int>(random() % 10);
      if (kind < 6) {
        position += static_cast<std::int64_t>(random() % 5000);
      } else if (kind < 9) {
        position = static_cast<std::int64_t>(random() % bytes.size());
      } else {
        position = size - 10 + static_cast<std::int64_t>(random() % 20);
      }
      if (position > size + 100) position = 0;
      const std::size_t chunkLength = 1 + random() % 4000;
      const auto chunk = reader.Chunk(position, chunkLength);
      const std::size_t available = position >= size ? 0 : std::min<std::size_t>(chunkLength, size - position);
      ASSERT_EQ(chunk.size(), available) << "ahead " << ahead << " at " << position;
      ASSERT_EQ(Bytes(chunk.begin(), chunk.end()), Expected(bytes, position, available));

      const std::int64_t readAt = std::max<std::int64_t>(0, position - 2 + static_cast<std::int64_t>(random() % 100));
      const std::size_t readLength = random() % 3 == 0 ? random() % 70'000 : random() % 64;
      Bytes out(readLength, 0xAA);
      const std::size_t got = reader.Read(readAt, out);
      ASSERT_EQ(out, Expected(bytes, readAt, readLength)) << "side " << side << " at " << readAt;
      const std::size_t present = readAt >= size ? 0 : std::min<std::size_t>(readLength, size - readAt);
      ASSERT_EQ(got, present);
    }
  }
}

TEST(ChunkReader, ScanOfManyEntriesReadsTheSourceAFewTimesOnly) {
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 2000; ++i) entries.push_back({"file" + std::to_string(i) + ".txt", ToBytes("data")});
  const BuiltZip zip = BuildZip(entries);
  CountingSource source(zip.bytes);
  TZipThread scanner;
  scanner.FFileName = "many.zip";
  std::int64_t listed = 0;
  scanner.FOnItem = [&listed](TZipThread&, const TZipHeader&) { ++listed; };
  scanner.ExecuteOn(source);
  EXPECT_EQ(listed, 2000);
  // 4000 steps, one window for the scan position and one for the local headers.
  EXPECT_LE(source.reads, 8);
}

// The scan jumps from header to header over the data; the bytes it passes over are never read,
// while a scan that meets no header still reads the file in a few large pieces.
TEST(ChunkReader, ReadsOnlyAroundTheHeadersOfLargeEntries) {
  std::vector<LzhFixture> entries;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "big" + std::to_string(i);
    LzhFixture entry{.level = i % 3, .name = name, .data = Bytes(100'000 + i, 'x')};
    if (entry.level == 2) entry.extended = {{0x01, NameData(name)}};
    entries.push_back(entry);
  }
  const Bytes archive = BuildLzhArchive(entries);
  CountingSource source(archive);
  EXPECT_EQ(ScanSource(source, "large.lzh", false).entries.size(), 40u);
  EXPECT_LE(source.bytesRead, 40 * static_cast<std::int64_t>(ChunkReader::kFirstReadSize) * 2);

  const Bytes noHeaders(3'000'000, 'x');
  CountingSource plain(noHeaders);
  ScanSource(plain, "plain.bin", false);
  EXPECT_LE(plain.bytesRead, static_cast<std::int64_t>(noHeaders.size()) * 21 / 20);
  EXPECT_LE(plain.reads, 12);
}

}  // namespace
}  // namespace velmor::test
