#pragma once
// The entry record of a ZIP central record whose local header was found: what the full scan
// and the directory walk report alike, filled in one place.

#include <algorithm>
#include <cstdint>
#include <span>

#include "core/zip64_fields.h"
#include "core/zip_header.h"

namespace velmor::scan_detail {

// Fills `record` from the central record at `headerPos` (its fixed part and its `name` bytes,
// `values` read from it) and the local header at `localPos`, whose bytes past `local`'s end
// (cut off by the end of the file) are zero. The name ends at its first zero byte. The LZH
// image and exact time are left as they are. Inline: the listing fills one per entry.
inline void FillZipEntryRecord(TZipHeader& record, std::int64_t headerPos,
                               std::span<const std::uint8_t, kZipCentralHeaderSize> central,
                               std::span<const std::uint8_t> name, const ZipRecordValues& values, std::int64_t localPos,
                               std::span<const std::uint8_t> local) {
  std::copy(central.begin(), central.end(), record.CentralHeader.begin());
  const std::size_t localLength = std::min(local.size(), record.LocalHeader.size());
  std::fill(std::copy_n(local.begin(), localLength, record.LocalHeader.begin()), record.LocalHeader.end(), 0);
  record.HeaderPos = headerPos;
  record.Uncompressed = values.uncompressedSize;
  record.Compressed = values.compressedSize;
  record.LocalPos = localPos;
  // Up to the first zero byte: what lies after it is no part of the name as C code reads it.
  // From a pointer and a length, the name's buffer is reused: iterators of bytes would build a
  // string first.
  const auto length = static_cast<std::size_t>(std::find(name.begin(), name.end(), 0) - name.begin());
  record.FileName.assign(reinterpret_cast<const char*>(name.data()), length);
}

}  // namespace velmor::scan_detail
