#pragma once
// An LZH header of level 0, 1 or 2 read back from the archive and checked the way the
// scanner accepts headers before anything in it is changed: a listed method id, a known
// level, a matching checksum (levels 0 and 1) or header CRC (level 2), every size inside
// the header, every extended header long enough for its type.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/lzh_layout.h"
#include "core/result.h"
#include "write/archive_file.h"
#include "write/entry_write_error.h"

namespace velmor {

struct LzhExtendedHeader {
  std::size_t offset = 0;  // from the first byte of the header
  std::size_t size = 0;    // type byte, data and next-size field
  std::uint8_t type = 0;
};

struct LzhHeaderLayout {
  int level = 0;
  std::size_t baseSize = 0;                 // H + 2 (levels 0, 1) or 26 (level 2)
  std::size_t nameLength = 0;               // levels 0 and 1
  std::vector<LzhExtendedHeader> extended;  // the chain in order
};

// The smallest size an extended header of `type` may have: the table every check uses.
std::size_t MinimumExtendedHeaderSize(std::uint8_t type);

// The header CRC of levels 1 and 2: CRC-16 over the base header and every extended header
// of the chain, with the two CRC bytes of each 0x00 extended header counted as zero.
std::uint16_t ComputeLzhHeaderCrc(std::span<const std::uint8_t> header, const LzhHeaderLayout& layout);

// Checks a whole header image as read from the file (levels 0, 1 and 2; level 1 with its
// extended headers). The image must be exactly the header: no more, no less.
Result<LzhHeaderLayout, EntryWriteError> CheckLzhHeader(std::span<const std::uint8_t> header);

// Reads the header at `position`, never a byte beyond it: its own size fields (and, at level
// 1, the extended-header chain) say how far it goes. Checks it with CheckLzhHeader.
struct LzhHeaderRead {
  std::vector<std::uint8_t> bytes;
  LzhHeaderLayout layout;
};
Result<LzhHeaderRead, EntryError> ReadLzhHeader(ArchiveFile& file, std::int64_t position);

}  // namespace velmor
