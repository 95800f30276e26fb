#include "write/lzh_header_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/CRC16.h"
#include "core/byte_order.h"
#include "core/lzh_checksum.h"

namespace velmor {

namespace {

struct ExtendedHeaderRule {
  std::uint8_t type;
  std::size_t minimumSize;
};
// The writer stores all three FILETIMEs of 0x41, so it needs them all, where a listing reads
// only the last-write time; any other type needs only its frame.
constexpr std::size_t kExtendedFrameSize = kLzhExtendedMinimumSize;
constexpr std::array<ExtendedHeaderRule, 3> kExtendedHeaderRules = {{
    {kLzhExtendedCrc, kLzhCrcMinimumSize},
    {kLzhExtendedWindowsTime, kLzhWindowsTimesMinimumSize},
    {kLzhExtendedUnixTime, kLzhUnixTimeMinimumSize},
}};

Failure<EntryError> Fail(EntryWriteError kind, std::int64_t position, std::optional<FileError> file = std::nullopt) {
  return Failure{EntryError{kind, position, file}};
}

// A read that comes up short means the header would run past the end of the file.
std::optional<EntryError> ReadFailure(const FileStatus& status, std::int64_t position) {
  if (status) return std::nullopt;
  if (status.error().op == FileOp::Read && status.error().cameShort()) {
    return EntryError{EntryWriteError::HeaderPastEndOfFile, position, std::nullopt};
  }
  return EntryError{EntryWriteError::IoFailed, position, status.error()};
}

// Walks a chain of extended headers that starts at `offset` with `size`, inside `header`.
// Returns false when an extended header runs past the header or is too short for its type.
bool WalkChain(std::span<const std::uint8_t> header, std::size_t offset, std::size_t size,
               std::vector<LzhExtendedHeader>& chain) {
  while (size != 0) {
    if (!le::Fits(header.size(), offset, size)) return false;
    const std::uint8_t type = header[offset];
    if (size < MinimumExtendedHeaderSize(type)) return false;
    chain.push_back({offset, size, type});
    offset += size;
    size = le::Load16(header.data() + offset - kLzhNextSizeWidth);
  }
  return true;
}

// Levels 0 and 1: the base header holds its name (and, at level 1, the fields up to the first
// extended-header size), and its checksum matches. `base` is exactly H + 2 bytes.
std::optional<EntryWriteError> CheckBaseHeader(std::span<const std::uint8_t> base, int level, std::size_t& nameLength) {
  nameLength = base[kLzhNameLengthOffset];
  const std::size_t needed = kLzhNameOffset + nameLength + (level == 1 ? kLzhLevel1BytesAfterName : 0);
  if (base.size() < needed) return EntryWriteError::LzhMalformed;
  if (LzhHeaderChecksum(base) != base[kLzhChecksumOffset]) return EntryWriteError::LzhChecksumMismatch;
  return std::nullopt;
}

}  // namespace

std::size_t MinimumExtendedHeaderSize(std::uint8_t type) {
  for (const auto& rule : kExtendedHeaderRules) {
    if (rule.type == type) return rule.minimumSize;
  }
  return kExtendedFrameSize;
}

std::uint16_t ComputeLzhHeaderCrc(std::span<const std::uint8_t> header, const LzhHeaderLayout& layout) {
  std::uint16_t crc = 0;
  CRC16Update(header.first(layout.baseSize), crc);
  static constexpr std::array<std::uint8_t, 2> kZeroCrc{};
  for (const auto& ext : layout.extended) {
    const auto bytes = header.subspan(ext.offset, ext.size);
    if (ext.type == kLzhExtendedCrc) {
      CRC16Update(bytes.first(kLzhExtendedDataOffset), crc);
      CRC16Update(kZeroCrc, crc);
      CRC16Update(bytes.subspan(kLzhExtendedDataOffset + kZeroCrc.size()), crc);
    } else {
      CRC16Update(bytes, crc);
    }
  }
  return crc;
}

Result<LzhHeaderLayout, EntryWriteError> CheckLzhHeader(std::span<const std::uint8_t> header) {
  if (header.size() < kLzhMinimumHeaderSize) return Failure{EntryWriteError::LzhMalformed};
  if (!IsListedLzhMethodId(header)) {
    return Failure{EntryWriteError::NoHeaderAtPosition};
  }
  LzhHeaderLayout layout;
  layout.level = header[kLzhLevelOffset];

  if (layout.level == 0 || layout.level == 1) {
    layout.baseSize = std::size_t{header[kLzhSizeOffset]} + 2;
    if (layout.baseSize < kLzhMinimumHeaderSize || layout.baseSize > header.size()) {
      return Failure{EntryWriteError::LzhMalformed};
    }
    if (auto fault = CheckBaseHeader(header.first(layout.baseSize), layout.level, layout.nameLength)) {
      return Failure{*fault};
    }
    if (layout.level == 1) {
      const std::size_t first = le::Load16(header.data() + layout.baseSize - kLzhNextSizeWidth);
      if (!WalkChain(header, layout.baseSize, first, layout.extended)) {
        return Failure{EntryWriteError::LzhMalformed};
      }
    }
    const std::size_t end =
        layout.extended.empty() ? layout.baseSize : layout.extended.back().offset + layout.extended.back().size;
    if (end != header.size()) return Failure{EntryWriteError::LzhMalformed};
    return layout;
  }

  if (layout.level == 2) {
    if (header.size() < kLzhLevel2BaseSize) return Failure{EntryWriteError::LzhMalformed};
    const std::size_t total = le::Load16(header.data() + kLzhSizeOffset);
    if (total != header.size()) return Failure{EntryWriteError::LzhMalformed};
    layout.baseSize = kLzhLevel2BaseSize;
    const std::size_t first = le::Load16(header.data() + kLzhLevel2FirstExtendedSizeOffset);
    if (!WalkChain(header, layout.baseSize, first, layout.extended)) {
      return Failure{EntryWriteError::LzhMalformed};
    }
    // The CRC stored last wins, and a header without one must sum to 0, as when it was listed.
    std::uint16_t stored = 0;
    for (const auto& ext : layout.extended) {
      if (ext.type == kLzhExtendedCrc) stored = le::Load16(header.data() + ext.offset + kLzhExtendedDataOffset);
    }
    if (ComputeLzhHeaderCrc(header, layout) != stored) {
      return Failure{EntryWriteError::LzhChecksumMismatch};
    }
    return layout;
  }
  return Failure{EntryWriteError::LzhLevelUnsupported};
}

Result<LzhHeaderRead, EntryError> ReadLzhHeader(ArchiveFile& file, std::int64_t position) {
  LzhHeaderRead read;
  auto& bytes = read.bytes;
  // Up to the level byte: enough to know how long the header says it is.
  bytes.resize(kLzhLevelOffset + 1);
  if (auto failed = ReadFailure(file.ReadAt(position, bytes), position)) return Failure{*failed};

  // Method and level first: a position that holds no LZH header is not read any further.
  if (!IsListedLzhMethodId(bytes)) {
    return Fail(EntryWriteError::NoHeaderAtPosition, position);
  }
  const int level = bytes[kLzhLevelOffset];
  std::size_t headerSize = 0;
  if (level == 0 || level == 1) {
    headerSize = std::size_t{bytes[kLzhSizeOffset]} + 2;
  } else if (level == 2) {
    headerSize = le::Load16(bytes.data() + kLzhSizeOffset);
    if (headerSize < kLzhLevel2BaseSize) return Fail(EntryWriteError::LzhMalformed, position);
  } else {
    return Fail(EntryWriteError::LzhLevelUnsupported, position);
  }
  if (headerSize < kLzhMinimumHeaderSize) return Fail(EntryWriteError::LzhMalformed, position);

  // The rest follows directly.
  const std::size_t have = bytes.size();
  bytes.resize(headerSize);
  if (auto failed = ReadFailure(file.ReadAt(position + static_cast<std::int64_t>(have), std::span(bytes).subspan(have)),
                                position)) {
    return Failure{*failed};
  }

  if (level == 1) {
    // The base header must hold before its chain is followed.
    std::size_t nameLength = 0;
    if (auto fault = CheckBaseHeader(bytes, level, nameLength)) return Fail(*fault, position);
    // Level 1's extended headers follow the base header in the file, one after another.
    std::size_t next = le::Load16(bytes.data() + headerSize - kLzhNextSizeWidth);
    while (next != 0) {
      if (next < kExtendedFrameSize) return Fail(EntryWriteError::LzhMalformed, position);
      const std::size_t at = bytes.size();
      bytes.resize(at + next);
      const FileStatus read = file.ReadAt(position + static_cast<std::int64_t>(at), std::span(bytes).subspan(at));
      if (auto failed = ReadFailure(read, position)) {
        return Failure{*failed};
      }
      next = le::Load16(bytes.data() + bytes.size() - kLzhNextSizeWidth);
    }
  }

  auto layout = CheckLzhHeader(bytes);
  if (!layout) return Fail(layout.error(), position);
  read.layout = std::move(layout.value());
  return read;
}

}  // namespace velmor
