/*
 * Works out the sizes, local-header offset and disk number of a ZIP record from its fixed header
 * and its extra field. CentralRecordValues and LocalHeaderValues load the fixed fields and mark
 * those that hold all ones; TakeMarked then replaces the marked ones from the data FindZip64Field
 * locates. The two NeedsZip64 tests look at the fixed header alone, so a caller can ask them
 * before it has the extra field.
 */
#include "core/zip64_fields.h"

#include <limits>
#include <utility>

#include "core/byte_order.h"

namespace velmor {

namespace {

constexpr std::size_t kExtraFieldHeaderSize = 4;

// The data of the first ZIP64 field, when the fields before it and it lie inside `extra`.
std::optional<std::span<const std::uint8_t>> FindZip64Field(std::span<const std::uint8_t> extra) {
  std::size_t at = 0;
  // Each field is a 2-byte id, a 2-byte data length and the data; one to three bytes left over at
  // the end form no field and stop the walk.
  while (le::Fits(extra.size(), at, kExtraFieldHeaderSize)) {
    const std::uint16_t id = le::Load16(extra.data() + at);
    const std::size_t length = le::Load16(extra.data() + at + 2);
    at += kExtraFieldHeaderSize;
    if (!le::Fits(extra.size(), at, length)) return std::nullopt;
    if (id == kZip64ExtraId) return extra.subspan(at, length);
    at += length;
  }
  return std::nullopt;
}

// Replaces the marked values by those of the ZIP64 field, in its fixed order.
std::optional<ZipRecordValues> TakeMarked(ZipRecordValues values, bool uncompressed, bool compressed, bool offset,
                                          bool disk, std::span<const std::uint8_t> extra) {
  // With nothing marked the extra field is not looked at, so a malformed one does not fail the
  // record.
  if (!uncompressed && !compressed && !offset && !disk) return values;
  const auto field = FindZip64Field(extra);
  if (!field) return std::nullopt;
  // Moves only past values that are present: with just compressed size and offset marked, they are
  // read at 0 and 8 and the field needs 16 bytes. Bytes beyond those read are ignored.
  std::size_t at = 0;
  for (auto [marked, value] :
       {std::pair{uncompressed, &values.uncompressedSize}, std::pair{compressed, &values.compressedSize},
        std::pair{offset, &values.localHeaderOffset}}) {
    if (!marked) continue;
    const auto read = le::Read64(*field, at);
    if (!read) return std::nullopt;
    *value = *read;
    at += 8;
  }
  if (disk) {
    const auto read = le::Read32(*field, at);
    if (!read) return std::nullopt;
    values.diskStart = *read;
  }
  return values;
}

}  // namespace

// Presence is enough: a field with no data counts too.
bool HasZip64Field(std::span<const std::uint8_t> extra) { return FindZip64Field(extra).has_value(); }

// Tests the same four fields that CentralRecordValues marks; the two must stay in step.
bool CentralRecordNeedsZip64(std::span<const std::uint8_t, kZipCentralHeaderSize> central) {
  return le::Load32(central.data() + kCentralUncompressedSizeOffset) == kZip64Marker32 ||
         le::Load32(central.data() + kCentralCompressedSizeOffset) == kZip64Marker32 ||
         le::Load32(central.data() + kCentralLocalOffsetOffset) == kZip64Marker32 ||
         le::Load16(central.data() + kCentralDiskStartOffset) == kZip64Marker16;
}

bool LocalHeaderNeedsZip64(std::span<const std::uint8_t, kZipLocalHeaderSize> local) {
  return le::Load32(local.data() + kLocalUncompressedSizeOffset) == kZip64Marker32 ||
         le::Load32(local.data() + kLocalCompressedSizeOffset) == kZip64Marker32;
}

std::optional<ZipRecordValues> CentralRecordValues(std::span<const std::uint8_t, kZipCentralHeaderSize> central,
                                                   std::span<const std::uint8_t> extra) {
  ZipRecordValues values;
  values.uncompressedSize = le::Load32(central.data() + kCentralUncompressedSizeOffset);
  values.compressedSize = le::Load32(central.data() + kCentralCompressedSizeOffset);
  values.localHeaderOffset = le::Load32(central.data() + kCentralLocalOffsetOffset);
  values.diskStart = le::Load16(central.data() + kCentralDiskStartOffset);
  return TakeMarked(values, values.uncompressedSize == kZip64Marker32, values.compressedSize == kZip64Marker32,
                    values.localHeaderOffset == kZip64Marker32, values.diskStart == kZip64Marker16, extra);
}

std::optional<ZipRecordValues> LocalHeaderValues(std::span<const std::uint8_t, kZipLocalHeaderSize> local,
                                                 std::span<const std::uint8_t> extra) {
  ZipRecordValues values;
  values.uncompressedSize = le::Load32(local.data() + kLocalUncompressedSizeOffset);
  values.compressedSize = le::Load32(local.data() + kLocalCompressedSizeOffset);
  // A local header stores neither offset nor disk number, so these are never marked and stay 0.
  return TakeMarked(values, values.uncompressedSize == kZip64Marker32, values.compressedSize == kZip64Marker32, false,
                    false, extra);
}

std::optional<std::int64_t> LocalHeaderPosition(std::uint64_t offset, std::int64_t prefixShift) {
  // Far past any file, with room left to add a header's length without overflow.
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 2);
  // The shift is checked first, so that kMax minus it cannot wrap; comparing the offset with what
  // is left avoids a sum that could overflow.
  if (prefixShift < 0 || static_cast<std::uint64_t>(prefixShift) > kMax ||
      offset > kMax - static_cast<std::uint64_t>(prefixShift)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(offset) + prefixShift;
}

}  // namespace velmor
