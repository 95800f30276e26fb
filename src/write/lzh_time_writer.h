#pragma once
// Rewrites the time fields of one LZH header in place, levels 0, 1 and 2, with its checksum
// and header CRC brought up to date, in one write of the whole header over itself.

#include <cstdint>
#include <span>
#include <vector>

#include "write/entry_rewrite.h"
#include "write/lzh_header_image.h"
#include "write/picked_time.h"

namespace velmor {

// Puts the picked time into a checked header image: the DOS time (levels 0, 1) or the Unix
// time (level 2) at 15, the FILETIME three times into every 0x41, the Unix time into every
// 0x54; then the checksum (levels 0, 1) and the CRC in every 0x00 (levels 1, 2), computed
// over the final bytes. The caller has made sure the Unix time fits where it is needed.
void StampLzhHeader(std::vector<std::uint8_t>& header, const LzhHeaderLayout& layout, const PickedTime& picked,
                    const WriteOptions& options);

// Reads and checks the header at `headerPos` and works out its rewrite; writes nothing.
PlanResult PlanLzhEntryTime(ArchiveFile& file, std::int64_t headerPos, const PickedTime& picked,
                            const WriteOptions& options = {});
// The same on the header already read (and checked) by ReadLzhHeader at `headerPos`.
PlanResult PlanLzhEntryTime(std::int64_t headerPos, LzhHeaderRead header, const PickedTime& picked,
                            const WriteOptions& options);

}  // namespace velmor
