#pragma once
// Why an entry was not written. The window and the command line turn these into text; the
// core only says what and where.

#include <cstdint>
#include <optional>

#include "core/file_failure.h"
#include "core/result.h"

namespace velmor {

enum class EntryWriteError {
  PickedTimeOutOfRange,        // outside 1980-01-01 00:00:00 .. 2107-12-31 23:59:59, what DOS fields hold
  NoHeaderAtPosition,          // neither a ZIP central record nor an LZH header starts there now
  HeaderPastEndOfFile,         // the header (or its extended headers) would run past the end of the file
  ZipLocalHeaderMissing,       // the central record's local-header offset holds no "PK\3\4"
  ZipLocalNameMismatch,        // the local header there carries another name than the central record
  ZipExtraValueMissing,        // a size or offset marked as in the ZIP64 extra field is not there
  ZipRecordOutsideDirectory,   // a central record inside an entry's data, not in the archive's directory
  ZipLocalHeaderOverlaps,      // the local header lies inside another entry (its data, say): a copy
  ChangedSinceListing,         // another file, or another header, than the one that was listed
  ZipEncryptedWithDescriptor,  // encrypted with a data descriptor: the DOS time is the password check
  LzhLevelUnsupported,         // a listed method id, but a level other than 0, 1 or 2
  LzhChecksumMismatch,         // level 0/1 checksum or level 2 header CRC no longer matches
  LzhMalformed,                // sizes that do not fit: name past the header, chain past the header
                               // (level 1: past its compressed size), an extended header shorter
                               // than its type needs
  UnixTimeOverflow,            // a 32-bit Unix field of the entry cannot hold the picked time
  IoFailed,                    // a seek, read or write failed; nothing of the entry changed
  HalfWritten,                 // a write failed and putting the old bytes back failed too
};

struct EntryFailure {
  EntryWriteError kind = EntryWriteError::NoHeaderAtPosition;
  std::int64_t position = 0;        // the entry's header position
  std::optional<FileFailure> file;  // for IoFailed and HalfWritten
};

// The failure of the entry at `position`, as a planner or reader returns it.
inline Failure<EntryFailure> FailEntry(EntryWriteError kind, std::int64_t position,
                                       std::optional<FileFailure> file = std::nullopt) {
  return Failure{EntryFailure{kind, position, file}};
}

}  // namespace velmor
