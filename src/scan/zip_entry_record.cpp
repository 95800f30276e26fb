#include "scan/zip_entry_record.h"

#include <algorithm>

namespace velmor::scan_detail {

void FillZipEntryRecord(TZipHeader& record, std::int64_t headerPos,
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
  record.FileName.assign(name.begin(), std::find(name.begin(), name.end(), 0));
}

}  // namespace velmor::scan_detail
