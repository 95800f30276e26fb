#pragma once
// The real sizes, local-header offset and disk number of a ZIP record. A record whose value
// does not fit its 32-bit field (16 bits for the disk number) stores all ones there and the
// value in the ZIP64 extra field (0x0001), in a fixed order: uncompressed size, compressed
// size, local-header offset, disk number, each present only where its own field holds all
// ones. A record that says a value is there and whose field does not hold it is damaged.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/zip_header.h"

namespace velmor {

inline constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kZip64Marker16 = 0xFFFF;
inline constexpr std::uint16_t kZip64ExtraId = 0x0001;

inline constexpr std::size_t kLocalUncompressedSizeOffset = 22;
inline constexpr std::size_t kCentralDiskStartOffset = 34;

struct ZipRecordValues {
  std::uint64_t uncompressedSize = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t localHeaderOffset = 0;  // central records only
  std::uint32_t diskStart = 0;          // central records only
};

// True when a value of the central record sits in its ZIP64 extra field: its extra field
// must then be read.
bool CentralRecordNeedsZip64(std::span<const std::uint8_t, kZipCentralHeaderSize> central);
bool LocalHeaderNeedsZip64(std::span<const std::uint8_t, kZipLocalHeaderSize> local);

// The record's values, those marked all ones taken from `extra` (its extra field); nothing
// when a marked one is not there: no 0x0001 field before the fields end or one runs past the
// extra field, or a 0x0001 field too short for what its record marks.
std::optional<ZipRecordValues> CentralRecordValues(std::span<const std::uint8_t, kZipCentralHeaderSize> central,
                                                   std::span<const std::uint8_t> extra);
std::optional<ZipRecordValues> LocalHeaderValues(std::span<const std::uint8_t, kZipLocalHeaderSize> local,
                                                 std::span<const std::uint8_t> extra);

// Whether `extra` (an extra field) holds a ZIP64 field: then an entry's data descriptor
// holds 8-byte sizes.
bool HasZip64Field(std::span<const std::uint8_t> extra);

// Where the local header lies in the file: the stored offset moved by the prefix the
// archive's offsets do not count; nothing when no file could hold it (past 2^62).
std::optional<std::int64_t> LocalHeaderPosition(std::uint64_t offset, std::int64_t prefixShift);

}  // namespace velmor
