// Values of a ZIP record taken from its ZIP64 extra field where the record's own field holds
// all ones, and nothing where the extra field does not hold them.

#include "core/zip64_fields.h"

#include <gtest/gtest.h>

#include "core/byte_order.h"
#include "support/byte_fixtures.h"

namespace velmor::test {
namespace {

// Low half first, which makes the two 32-bit writes one little-endian 64-bit value.
void AppendLe64(Bytes& to, std::uint64_t v) {
  AppendLe32(to, static_cast<std::uint32_t>(v));
  AppendLe32(to, static_cast<std::uint32_t>(v >> 32));
}

// Builds one extra-field block: id, data length, data. Passing a length makes the block declare a
// size other than that of its data, as the damaged cases need.
Bytes Field(std::uint16_t id, const Bytes& data, std::optional<std::uint16_t> length = std::nullopt) {
  Bytes field;
  AppendLe16(field, id);
  AppendLe16(field, length.value_or(static_cast<std::uint16_t>(data.size())));
  Append(field, data);
  return field;
}

Bytes Le64s(std::initializer_list<std::uint64_t> values) {
  Bytes bytes;
  for (const std::uint64_t v : values) AppendLe64(bytes, v);
  return bytes;
}

// Bytes not set here are zero. A size or offset of 0xFFFFFFFF, or a disk of 0xFFFF, marks a value
// to be taken from the ZIP64 field.
std::array<std::uint8_t, kZipCentralHeaderSize> Central(std::uint32_t uncompressed, std::uint32_t compressed,
                                                        std::uint32_t offset, std::uint16_t disk = 0) {
  std::array<std::uint8_t, kZipCentralHeaderSize> central{0x50, 0x4B, 0x01, 0x02};
  le::Store32(central.data() + kCentralUncompressedSizeOffset, uncompressed);
  le::Store32(central.data() + kCentralCompressedSizeOffset, compressed);
  le::Store32(central.data() + kCentralLocalOffsetOffset, offset);
  le::Store16(central.data() + kCentralDiskStartOffset, disk);
  return central;
}

TEST(Zip64Fields, CentralRecordTakesOnlyTheMarkedValuesInTheirOrder) {
  constexpr std::uint32_t kAll = 0xFFFFFFFF;
  // An unrelated field to step over: 4 bytes of header and 5 of data, so a ZIP64 field appended to
  // it starts at byte 9.
  const Bytes unixField = Field(0x5455, {1, 2, 3, 4, 5});
  Bytes afterAnother = unixField;
  Append(afterAnother, Field(1, Le64s({7})));
  // Three 8-byte values and then a 4-byte disk number, 28 bytes in all; the disk number comes last
  // and is the one narrow value.
  Bytes diskToo = Le64s({5, 6, 7});
  AppendLe32(diskToo, 0);
  // The ZIP64 field has no placeholders for unmarked values, so a value's position depends on what
  // is marked. With the compressed size and offset marked, {6, 7} gives 6 and 7; with the offset
  // alone, the first value is the offset. Surplus values are ignored, but one missing value leaves
  // the whole record without a result, even if the others are there.
  const struct {
    const char* what;
    std::array<std::uint8_t, kZipCentralHeaderSize> central;
    Bytes extra;
    std::optional<ZipRecordValues> expected;
  } cases[] = {
      {"nothing marked: no field needed", Central(1, 2, 3), {}, ZipRecordValues{1, 2, 3, 0}},
      {"all three sizes", Central(kAll, kAll, kAll), Field(1, Le64s({5, 6, 7})), ZipRecordValues{5, 6, 7, 0}},
      {"the offset alone comes first", Central(1, 2, kAll), Field(1, Le64s({1ull << 33})),
       ZipRecordValues{1, 2, 1ull << 33, 0}},
      {"compressed, then offset", Central(1, kAll, kAll), Field(1, Le64s({6, 7})), ZipRecordValues{1, 6, 7, 0}},
      {"after another field", Central(1, 2, kAll), afterAnother, ZipRecordValues{1, 2, 7, 0}},
      {"disk number too", Central(kAll, kAll, kAll, 0xFFFF), Field(1, diskToo), ZipRecordValues{5, 6, 7, 0}},
      {"a longer field than needed", Central(kAll, 2, 3), Field(1, Le64s({5, 6, 7})), ZipRecordValues{5, 2, 3, 0}},
      {"no ZIP64 field", Central(kAll, 2, 3), unixField, std::nullopt},
      {"no extra field at all", Central(1, 2, kAll), {}, std::nullopt},
      {"field too short for the offset", Central(kAll, kAll, kAll), Field(1, Le64s({5, 6})), std::nullopt},
      {"field too short for the disk number", Central(kAll, kAll, kAll, 0xFFFF), Field(1, Le64s({5, 6, 7})),
       std::nullopt},
      {"field running past the extra field", Central(kAll, 2, 3), Field(1, Le64s({5}), 16), std::nullopt},
      {"a field before it running past the extra field", Central(kAll, 2, 3),
       [] {
         // Declares 40 data bytes where 13 remain: its own one and the 12 of the ZIP64 field
         // behind it. That field is intact, but must not be found by searching past the broken
         // length.
         Bytes bytes = Field(0x5455, {1}, 40);
         Append(bytes, Field(1, Le64s({5})));
         return bytes;
       }(),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto values = CentralRecordValues(c.central, c.extra);
    // Stops the test on a mismatch, so past the next line both sides hold values and can be
    // dereferenced.
    ASSERT_EQ(values.has_value(), c.expected.has_value());
    if (!values) continue;
    EXPECT_EQ(values->uncompressedSize, c.expected->uncompressedSize);
    EXPECT_EQ(values->compressedSize, c.expected->compressedSize);
    EXPECT_EQ(values->localHeaderOffset, c.expected->localHeaderOffset);
  }
}

TEST(Zip64Fields, LocalHeaderPositionNeverOverflows) {
  EXPECT_EQ(LocalHeaderPosition(100, 3000), 3100);
  // An offset beyond 32 bits must come through whole.
  EXPECT_EQ(LocalHeaderPosition(std::uint64_t{1} << 33, 0), std::int64_t{1} << 33);
  EXPECT_FALSE(LocalHeaderPosition(~std::uint64_t{0}, 0));
  // Each operand fits a signed 64-bit integer, but their sum, 2^63, is one more than its maximum;
  // the range has to be checked before adding, as signed overflow is undefined.
  EXPECT_FALSE(LocalHeaderPosition(std::uint64_t{1} << 62, std::int64_t{1} << 62));
  // A negative shift may not lead to a place before the start of the file: 0 - 1 gives no
  // position.
  EXPECT_FALSE(LocalHeaderPosition(0, -1));
}

}  // namespace
}  // namespace velmor::test
