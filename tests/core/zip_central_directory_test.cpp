// Finding an archive's own central directory through its end record.

#include "core/zip_central_directory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/byte_order.h"
#include "support/byte_fixtures.h"

namespace velmor::test {
namespace {

std::optional<ZipCentralDirectory> Find(const Bytes& bytes) {
  return FindZipCentralDirectory(static_cast<std::int64_t>(bytes.size()),
                                 [&](std::int64_t offset, std::span<std::uint8_t> out) -> std::size_t {
                                   if (offset < 0 || static_cast<std::size_t>(offset) >= bytes.size()) return 0;
                                   const std::size_t n = std::min(out.size(), bytes.size() - offset);
                                   std::memcpy(out.data(), bytes.data() + offset, n);
                                   return n;
                                 });
}

// An end record with the given directory size and offset.
Bytes EndRecord(std::uint16_t entries, std::uint32_t size, std::uint32_t offset, const std::string& comment = {}) {
  Bytes record{0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0};
  AppendLe16(record, entries);
  AppendLe16(record, entries);
  AppendLe32(record, size);
  AppendLe32(record, offset);
  AppendLe16(record, static_cast<std::uint16_t>(comment.size()));
  Append(record, comment);
  return record;
}

constexpr std::size_t kEndRecordSize = 22;

TEST(ZipCentralDirectory, FoundWhereTheEndRecordSays) {
  const BuiltZip plain = BuildZip({{"a.txt", ToBytes("hello")}, {"b.txt", ToBytes("PK\x01\x02 inside")}});
  const BuiltZip stubbed = BuildZip({{"a.txt", ToBytes("hello")}}, Bytes(1000, 0x90));
  for (const BuiltZip* zip : {&plain, &stubbed}) {
    const auto directory = Find(zip->bytes);
    ASSERT_TRUE(directory);
    const auto endRecord = static_cast<std::int64_t>(zip->bytes.size() - kEndRecordSize);
    EXPECT_EQ(directory->start, static_cast<std::int64_t>(zip->centralOffsets.front()));
    EXPECT_EQ(directory->end, endRecord);
    EXPECT_EQ(directory->endRecord, endRecord);
    EXPECT_FALSE(directory->Contains(static_cast<std::int64_t>(zip->localOffsets.front())));
    EXPECT_TRUE(directory->Contains(static_cast<std::int64_t>(zip->centralOffsets.back())));
  }
}

TEST(ZipCentralDirectory, LastEndRecordThatChecksOutWins) {
  const BuiltZip inner = BuildZip({{"inner.txt", ToBytes("x")}});
  // An archive appended to another: its own records come last and are the ones readers use.
  const BuiltZip outer = BuildZip({{"outer.txt", ToBytes("y")}});
  const BuiltZip second = BuildZip({{"second.txt", ToBytes("z")}}, outer.bytes);
  EXPECT_EQ(Find(second.bytes)->start, static_cast<std::int64_t>(second.centralOffsets.front()));

  // A comment that holds an end record pointing nowhere: passed over for the real one.
  Bytes withFakeInComment = inner.bytes;
  const Bytes fake = EndRecord(1, 46, 7);
  const std::string comment(fake.begin(), fake.end());
  withFakeInComment.resize(withFakeInComment.size() - 2);
  AppendLe16(withFakeInComment, static_cast<std::uint16_t>(comment.size()));
  Append(withFakeInComment, comment);
  const auto directory = Find(withFakeInComment);
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory->start, static_cast<std::int64_t>(inner.centralOffsets.front()));
}

TEST(ZipCentralDirectory, NoneWhenNoEndRecordChecksOut) {
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("hello")}});
  const auto centralAt = static_cast<std::uint32_t>(zip.centralOffsets.front());
  const auto centralSize = static_cast<std::uint32_t>(zip.bytes.size() - kEndRecordSize - centralAt);
  auto withEnd = [&](const Bytes& end) {
    Bytes bytes(zip.bytes.begin(), zip.bytes.end() - static_cast<std::ptrdiff_t>(kEndRecordSize));
    Append(bytes, end);
    return bytes;
  };
  Bytes splitArchive = zip.bytes;
  le::Store16(splitArchive.data() + splitArchive.size() - kEndRecordSize + 4, 1);
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"no end record", Bytes(zip.bytes.begin(), zip.bytes.end() - 1)},
      {"offset not counting the stub in front", [&] {
         Bytes b(500, 0x90);
         Append(b, zip.bytes);
         return b;
       }()},
      {"ZIP64 offset", withEnd(EndRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF))},
      {"directory past the end record", withEnd(EndRecord(1, centralSize + 1, centralAt))},
      {"entries without a directory", withEnd(EndRecord(1, 0, centralAt))},
      {"split archive", splitArchive},
      {"too short for an end record", Bytes{0x50, 0x4B, 0x05, 0x06}},
  };
  for (const auto& c : cases) EXPECT_FALSE(Find(c.bytes)) << c.what;
}

TEST(ZipCentralDirectory, EmptyArchiveHasAnEmptyDirectory) {
  const auto directory = Find(EndRecord(0, 0, 0));
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory->start, directory->end);
  EXPECT_FALSE(directory->Contains(0));
}

}  // namespace
}  // namespace velmor::test
