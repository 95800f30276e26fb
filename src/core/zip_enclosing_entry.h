#pragma once
// Whether an archive found through the last end record of a file lies inside an entry of
// another archive in front of it: a stored ZIP as the last entry of an archive that lost its
// end record brings the last end record in the file, and its offsets count from its own
// start, as a prefixed self-extracting archive's do. The two differ in what lies in front:
// the local headers of the outer archive, walked from the first one by their sizes, reach
// one whose data covers the found directory and end record.

#include <cstdint>

#include "core/zip_central_directory.h"

namespace velmor {

// `archiveStart`: where the found archive's offsets count from (its shift). `covered`: from
// its directory's start to the end of its end record. Walks the local headers lying before
// `archiveStart`, from the first local-header signature in the file, and stops at the first
// that does not check out (no signature where the one before ends, a header or data past the
// end of the file). An entry of unknown size (bit 3, size 0) cannot be skipped by its size: the
// walk goes on at the next ZIP signature after its header, and a stored one with none before
// `archiveStart` is taken for the one holding the found archive (written into, the found
// archive's headers would be that entry's data).
bool LiesInsideEntryInFront(std::int64_t fileSize, std::int64_t archiveStart, std::int64_t coveredFrom,
                            std::int64_t coveredTo, const ZipByteReader& read);

}  // namespace velmor
