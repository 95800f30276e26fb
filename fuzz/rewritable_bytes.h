#pragma once
// Which bytes of an archive a time change may touch, and which bytes each header occupies,
// worked out from the file's bytes by the fuzz checks themselves: a second reading of the
// formats, deliberately looser than the writer's (whole extra-field time records, whole
// 0x41 data), so that a writer fault shows as a byte changed outside these sets.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace velmor::fuzz {

using ByteRange = std::pair<std::int64_t, std::int64_t>;  // [first, end)

// The bytes of the entry whose header starts at `headerPos`: a ZIP central record ("PK\1\2")
// with its local header, or an LZH header with its extended headers. Clipped to the file.
std::vector<ByteRange> EntryFootprint(std::span<const std::uint8_t> bytes, std::int64_t headerPos);

// A header that runs past the end of the file: a ZIP central record or local header whose
// name or extra field does, an LZH header (with its level-1 extended headers) that does. The
// scanner reads the missing bytes as zero and lists the entry when they pass its checks; the
// writer will not write past the end.
bool HeaderRunsPastEnd(std::span<const std::uint8_t> bytes, std::int64_t headerPos);

// One flag per byte of the file: true where the change of that entry may write.
// ZIP: central +12..15, local +10..13 and (unless dosOnly) the data of UT, NTFS, UX and
// PKWARE Unix extra records. LZH: the time at 15, the checksum at 1 (levels 0, 1), the data
// of 0x00 (CRC), 0x41 and 0x54 extended headers and (unless dosOnly) the level-0 Unix time.
std::vector<bool> RewritableBytes(std::span<const std::uint8_t> bytes, std::int64_t headerPos, bool dosOnly);

}  // namespace velmor::fuzz
