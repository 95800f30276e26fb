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

// Python's zipfile writes ZIP64 records only past 65535 entries: an archive of exactly 65535
// has 0xFFFF in its counts and no locator. The count is then the count, not a marker.
TEST(ZipCentralDirectory, CountOfAllOnesWithoutZip64RecordsIsTheCount) {
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("hello")}});
  const auto centralAt = static_cast<std::uint32_t>(zip.centralOffsets.front());
  const auto endAt = zip.bytes.size() - kEndRecordSize;
  Bytes bytes(zip.bytes.begin(), zip.bytes.begin() + static_cast<std::ptrdiff_t>(endAt));
  Append(bytes, EndRecord(0xFFFF, static_cast<std::uint32_t>(endAt - centralAt), centralAt));
  const auto directory = Find(bytes);
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory->start, static_cast<std::int64_t>(centralAt));
  EXPECT_EQ(directory->end, static_cast<std::int64_t>(endAt));
  EXPECT_EQ(directory->shift, 0);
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
      {"ZIP64 offset", withEnd(EndRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF))},
      {"directory past the end record: a negative shift", withEnd(EndRecord(1, centralSize + 1, centralAt))},
      {"a shift that leads to no central record", withEnd(EndRecord(1, centralSize - 10, centralAt))},
      {"entries without a directory", withEnd(EndRecord(1, 0, centralAt))},
      {"split archive", splitArchive},
      {"too short for an end record", Bytes{0x50, 0x4B, 0x05, 0x06}},
  };
  for (const auto& c : cases) EXPECT_FALSE(Find(c.bytes)) << c.what;
}

TEST(ZipCentralDirectory, PrefixTheOffsetsDoNotCountIsTheShift) {
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("hello")}, {"b.txt", ToBytes("world")}});
  Bytes bytes(500, 0x90);
  Append(bytes, zip.bytes);
  const auto directory = Find(bytes);
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory->shift, 500);
  EXPECT_EQ(directory->start, static_cast<std::int64_t>(500 + zip.centralOffsets.front()));
  EXPECT_EQ(directory->end, static_cast<std::int64_t>(bytes.size() - kEndRecordSize));
}

// A ZIP64 end record and its locator before the end record, as `zip -fz` and Python write them.
Bytes Zip64Tail(std::uint64_t entries, std::uint64_t size, std::uint64_t offset, std::uint64_t recordAt) {
  Bytes tail{0x50, 0x4B, 0x06, 0x06};
  auto le64 = [&tail](std::uint64_t v) {
    AppendLe32(tail, static_cast<std::uint32_t>(v));
    AppendLe32(tail, static_cast<std::uint32_t>(v >> 32));
  };
  le64(44);
  AppendLe16(tail, 45);
  AppendLe16(tail, 45);
  AppendLe32(tail, 0);
  AppendLe32(tail, 0);
  le64(entries);
  le64(entries);
  le64(size);
  le64(offset);
  Append(tail, Bytes{0x50, 0x4B, 0x06, 0x07, 0, 0, 0, 0});
  le64(recordAt);
  AppendLe32(tail, 1);
  Append(tail, EndRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
  return tail;
}

TEST(ZipCentralDirectory, Zip64EndRecordGivesTheDirectory) {
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("hello")}});
  const std::size_t centralAt = zip.centralOffsets.front();
  const std::size_t recordAt = zip.bytes.size() - kEndRecordSize;
  const Bytes body(zip.bytes.begin(), zip.bytes.begin() + static_cast<std::ptrdiff_t>(recordAt));
  const std::uint64_t size = recordAt - centralAt;
  auto with = [&](const Bytes& prefix, const Bytes& tail) {
    Bytes bytes = prefix;
    Append(bytes, body);
    Append(bytes, tail);
    return bytes;
  };
  const struct {
    const char* what;
    Bytes bytes;
    std::optional<std::int64_t> shift;  // nothing: no directory
  } cases[] = {
      {"as written", with({}, Zip64Tail(1, size, centralAt, recordAt)), 0},
      {"behind a stub, offsets not adjusted", with(Bytes(300, 'M'), Zip64Tail(1, size, centralAt, recordAt)), 300},
      {"locator pointing nowhere", with({}, Zip64Tail(1, size, centralAt, 1u << 30)), 0},  // the record before it
      {"locator pointing nowhere, no record before it",
       [&] {
         Bytes bytes = with({}, Zip64Tail(1, size, centralAt, 7));
         bytes[recordAt] = 'X';  // the ZIP64 end record's signature
         return bytes;
       }(),
       std::nullopt},
      {"offset past the end", with({}, Zip64Tail(1, size, std::uint64_t{1} << 40, recordAt)), std::nullopt},
      {"offset past any file", with({}, Zip64Tail(1, size, ~std::uint64_t{0}, recordAt)), std::nullopt},
      {"size past any file", with({}, Zip64Tail(1, ~std::uint64_t{0} - 3, centralAt, recordAt)), std::nullopt},
      {"counts that differ",
       [&] {
         Bytes bytes = with({}, Zip64Tail(1, size, centralAt, recordAt));
         bytes[recordAt + 24] = 2;  // entries on this disk
         return bytes;
       }(),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto directory = Find(c.bytes);
    ASSERT_EQ(directory.has_value(), c.shift.has_value());
    if (!directory) continue;
    EXPECT_EQ(directory->shift, *c.shift);
    EXPECT_EQ(directory->start, static_cast<std::int64_t>(centralAt) + *c.shift);
    EXPECT_EQ(directory->end, static_cast<std::int64_t>(recordAt) + *c.shift);
  }
}

// An archive that lost its end record, whose last entry is a stored ZIP: the last end record in
// the file is the stored archive's, and its offsets count from the stored archive's start as a
// prefixed archive's do. The outer local headers, walked by their sizes, reach the entry whose
// data holds it: it is no directory of the file, which is then read as a damaged archive.
TEST(ZipCentralDirectory, ArchiveInsideAnEntryInFrontIsNotTheDirectory) {
  const BuiltZip inner = BuildZip({{"h.txt", ToBytes("hello inner")}});
  auto outer = [&](std::uint16_t flags, const Bytes& stub) {
    return BuildZip(
        {{"readme.txt", ToBytes("readme"), 0x2A43'20A3, flags}, {"inner.zip", inner.bytes, 0x2A43'20A3, flags}}, stub);
  };
  // Streamed: bit 3 and zero sizes in the local headers, a data descriptor after the data.
  auto streamed = [&](const Bytes& stub) {
    const BuiltZip zip = outer(0x0008, stub);
    Bytes bytes = zip.bytes;
    for (const std::size_t at : zip.localOffsets)
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 14), 12, 0);
    return BuiltZip{bytes, zip.localOffsets, zip.centralOffsets};
  };
  auto withoutEnd = [](const BuiltZip& zip) {
    return Bytes(zip.bytes.begin(), zip.bytes.end() - static_cast<std::ptrdiff_t>(kEndRecordSize));
  };
  auto cutAtDirectory = [](const BuiltZip& zip) {
    return Bytes(zip.bytes.begin(), zip.bytes.begin() + static_cast<std::ptrdiff_t>(zip.centralOffsets.front()));
  };
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"sizes in the local headers", withoutEnd(outer(0, {}))},
      {"cut after the stored archive", cutAtDirectory(outer(0, {}))},
      {"behind a stub", withoutEnd(outer(0, Bytes(700, 0x90)))},
      {"streamed entries", withoutEnd(streamed({}))},
  };
  for (const auto& c : cases) EXPECT_FALSE(Find(c.bytes)) << c.what;

  // A stub in front that holds a local-header signature is no archive around the one behind it.
  Bytes stub(700, 0x90);
  const std::string signature("PK\x03\x04", 4);
  std::copy(signature.begin(), signature.end(), stub.begin() + 100);
  Bytes prefixed = stub;
  Append(prefixed, inner.bytes);
  const auto behindStub = Find(prefixed);
  ASSERT_TRUE(behindStub);
  EXPECT_EQ(behindStub->shift, 700);

  // The same stored archive with its outer end record: the outer directory, as ever.
  const BuiltZip whole = outer(0, {});
  const auto directory = Find(whole.bytes);
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory->start, static_cast<std::int64_t>(whole.centralOffsets.front()));
  EXPECT_EQ(directory->shift, 0);
}

// A classic end record whose fields hold real values is read as it stands, whatever a ZIP64
// end record before it says (unzip and 7-Zip list by the classic one); a ZIP64 value stands
// only in for a classic field that holds its all-ones marker.
TEST(ZipCentralDirectory, Zip64ValuesStandInOnlyForMarkedFields) {
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("hello a, hello a")}, {"b.txt", ToBytes("hello b")}});
  const std::size_t centralAt = zip.centralOffsets.front();
  const std::size_t recordAt = zip.bytes.size() - kEndRecordSize;
  const std::size_t size = recordAt - centralAt;
  const std::size_t secondSize = recordAt - zip.centralOffsets[1];
  // The ZIP64 record: one entry, a directory of the second record's size at an offset inside
  // a.txt's data, so that its shift leads to the second record.
  const std::size_t insideA = zip.localOffsets[0] + 35 + 3;
  auto build = [&](const Bytes& endRecord) {
    Bytes bytes(zip.bytes.begin(), zip.bytes.begin() + static_cast<std::ptrdiff_t>(recordAt));
    Bytes tail = Zip64Tail(1, secondSize, insideA, recordAt);
    tail.resize(tail.size() - kEndRecordSize);
    Append(bytes, tail);
    Append(bytes, endRecord);
    return bytes;
  };
  const struct {
    const char* what;
    Bytes bytes;
    std::int64_t start;
  } cases[] = {
      {"classic values", build(EndRecord(2, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(centralAt))),
       static_cast<std::int64_t>(centralAt)},
      {"all marked", build(EndRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF)),
       static_cast<std::int64_t>(zip.centralOffsets[1])},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto directory = Find(c.bytes);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->start, c.start);
    EXPECT_EQ(directory->end, static_cast<std::int64_t>(recordAt));
  }
}

// An end record that understates its directory's size asks for a shift, which may land on a
// later record. Records that run from the stored offset right up to the end record are the
// directory then, as Go's reader takes them; a prefixed archive still gets its shift.
TEST(ZipCentralDirectory, UnderstatedDirectorySizeKeepsTheStoredOffset) {
  const BuiltZip zip = BuildZip({{"first-entry-name.txt", ToBytes("one")}, {"second-entry-name.txt", ToBytes("two")}});
  const std::size_t centralAt = zip.centralOffsets.front();
  const std::size_t recordAt = zip.bytes.size() - kEndRecordSize;
  const std::size_t firstRecord = zip.centralOffsets[1] - centralAt;
  auto understated = [&](std::size_t by, const Bytes& prefix) {
    Bytes bytes = prefix;
    Append(bytes, zip.bytes);
    le::Store32(bytes.data() + bytes.size() - kEndRecordSize + 12,
                static_cast<std::uint32_t>(recordAt - centralAt - by));
    return bytes;
  };
  const struct {
    const char* what;
    Bytes bytes;
    std::int64_t start;
    std::int64_t shift;
  } cases[] = {
      {"by the first record: the shift leads to the second", understated(firstRecord, {}),
       static_cast<std::int64_t>(centralAt), 0},
      {"into the second record", understated(firstRecord + 20, {}), static_cast<std::int64_t>(centralAt), 0},
      {"by a few bytes", understated(5, {}), static_cast<std::int64_t>(centralAt), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto directory = Find(c.bytes);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->start, c.start);
    EXPECT_EQ(directory->shift, c.shift);
    EXPECT_EQ(directory->end, static_cast<std::int64_t>(recordAt));
    EXPECT_TRUE(directory->Contains(static_cast<std::int64_t>(zip.centralOffsets[1])));
  }
}

TEST(ZipCentralDirectory, EmptyArchiveHasAnEmptyDirectory) {
  const auto directory = Find(EndRecord(0, 0, 0));
  ASSERT_TRUE(directory);
  EXPECT_EQ(directory->start, directory->end);
  EXPECT_FALSE(directory->Contains(0));
}

}  // namespace
}  // namespace velmor::test
