#pragma once
// Rewrites the DOS time of one ZIP entry in place: in its central directory record, then in
// its local header, four bytes each.

#include <cstdint>
#include <span>

#include "core/zip_header.h"
#include "write/entry_rewrite.h"
#include "write/picked_time.h"
#include "write/zip_entry_records.h"

namespace velmor {

// Checks the entry (central record signature, local header signature at its offset, no
// traditional encryption with a data descriptor) and works out its rewrite; writes nothing.
// `central` is the 46 bytes read at `headerPos`; `prefixShift` is what the archive's offsets
// leave out (ZipCentralDirectory::shift). `records` holds buffers a planner of many entries
// keeps from one entry to the next.
PlanResult PlanZipEntryTime(ArchiveFile& file, std::int64_t headerPos, CentralRecordBytes central,
                            std::int64_t prefixShift, const PickedTime& picked, const WriteOptions& options,
                            ZipEntryRecords& records);

}  // namespace velmor
