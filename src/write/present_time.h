#pragma once
// The instant an entry's time fields name before a change, for a change that leaves alone
// every entry not later than the picked time (a clamp). Compared as FILETIME ticks.
//
// The fields compared are those the change writes. Where it writes a Unix or FILETIME value
// (ZIP UT, NTFS, UX and PKWARE fields; LZH level 2, 0x54, 0x41 and the level-0 Unix area),
// the latest modification value among them counts: they name an instant, and the one an
// extractor shows is one of them. Only where there is none does the MS-DOS time count, read
// on the wall clock the change writes it in (local, or UTC). Once changed, every such field
// holds the picked instant (the DOS time its even second at or before it), so a second clamp
// to the same instant finds nothing to change.

#include <cstdint>
#include <optional>
#include <span>

#include "write/lzh_header_image.h"
#include "write/picked_time.h"
#include "write/zip_entry_records.h"

namespace velmor {

// Ticks of 100 ns since 1601-01-01 UTC.
using InstantTicks = std::int64_t;

inline InstantTicks PickedInstant(const PickedTime& picked) { return static_cast<InstantTicks>(picked.fileTime); }

// The entry's instant; nullopt when no field names one (a DOS time that is no date).
std::optional<InstantTicks> ZipEntryPresentTime(const ZipEntryRecords& records, DosZone dosZone);
// `withLevel0Unix`: whether the level-0 Unix area counts (the change writes it).
std::optional<InstantTicks> LzhEntryPresentTime(const LzhHeaderRead& read, DosZone dosZone, bool withLevel0Unix);

}  // namespace velmor
