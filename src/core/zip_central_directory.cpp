#include "core/zip_central_directory.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/byte_order.h"
#include "core/zip_header.h"

namespace velmor {

namespace {

constexpr std::array<std::uint8_t, 4> kEndRecordSignature{0x50, 0x4B, 0x05, 0x06};
constexpr std::size_t kEndDiskOffset = 4;
constexpr std::size_t kEndDirectoryDiskOffset = 6;
constexpr std::size_t kEndEntriesOnDiskOffset = 8;
constexpr std::size_t kEndEntriesOffset = 10;
constexpr std::size_t kEndDirectorySizeOffset = 12;
constexpr std::size_t kEndDirectoryOffsetOffset = 16;

// The directory an end record at `position` describes, when it checks out.
std::optional<ZipCentralDirectory> CheckEndRecord(const std::uint8_t* record, std::int64_t position,
                                                  const ZipByteReader& read) {
  if (le::Load16(record + kEndDiskOffset) != 0 || le::Load16(record + kEndDirectoryDiskOffset) != 0) {
    return std::nullopt;
  }
  const std::uint16_t entries = le::Load16(record + kEndEntriesOffset);
  if (le::Load16(record + kEndEntriesOnDiskOffset) != entries) return std::nullopt;
  const std::int64_t size = le::Load32(record + kEndDirectorySizeOffset);
  const std::int64_t start = le::Load32(record + kEndDirectoryOffsetOffset);
  if (start + size > position) return std::nullopt;
  if (size == 0) {
    if (entries != 0) return std::nullopt;
    return ZipCentralDirectory{start, start, position};
  }
  if (entries == 0 || size < static_cast<std::int64_t>(kZipCentralHeaderSize)) return std::nullopt;
  std::array<std::uint8_t, 4> signature{};
  if (read(start, signature) != signature.size() || signature != kCentralHeaderSignature) return std::nullopt;
  return ZipCentralDirectory{start, start + size, position};
}

}  // namespace

std::optional<ZipCentralDirectory> FindZipCentralDirectory(std::int64_t fileSize, const ZipByteReader& read) {
  const auto recordSize = static_cast<std::int64_t>(kZipEndRecordSize);
  if (fileSize < recordSize) return std::nullopt;
  const std::int64_t tailStart =
      std::max<std::int64_t>(0, fileSize - recordSize - static_cast<std::int64_t>(kZipMaxCommentLength));
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(fileSize - tailStart));
  tail.resize(read(tailStart, tail));
  if (tail.size() < kZipEndRecordSize) return std::nullopt;
  // Last first: a comment or an appended archive may hold an older end record.
  for (std::size_t at = tail.size() - kZipEndRecordSize + 1; at-- > 0;) {
    if (!std::equal(kEndRecordSignature.begin(), kEndRecordSignature.end(), tail.begin() + static_cast<std::ptrdiff_t>(at))) {
      continue;
    }
    if (auto directory = CheckEndRecord(tail.data() + at, tailStart + static_cast<std::int64_t>(at), read)) {
      return directory;
    }
  }
  return std::nullopt;
}

}  // namespace velmor
