#pragma once
// A ZIP entry's two records read back from the archive at its central record's position:
// the central record and the local header it points at, each checked by its signature, with
// their names and extra fields when the extra-field times matter.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/zip_header.h"
#include "core/zip_local_header_search.h"
#include "write/archive_file.h"
#include "write/entry_write_error.h"
#include "write/extended_time_fields.h"

namespace velmor {

using CentralRecordBytes = std::span<const std::uint8_t, kZipCentralHeaderSize>;
using LocalHeaderBytes = std::span<std::uint8_t, kZipLocalHeaderSize>;

// True when the four bytes are "PK" 0x01 0x02: two are not enough, an LZH header may begin
// with "PK" too.
bool IsZipCentralRecord(std::span<const std::uint8_t> bytes);

// The fixed part of the central record at `headerPos`, or nullopt when the four bytes there
// are no central record signature (then only those four bytes were read).
Result<std::optional<std::array<std::uint8_t, kZipCentralHeaderSize>>, EntryFailure> ReadCentralRecordAt(
    ArchiveFile& file, std::int64_t headerPos);

// The position of the local header that a central record's `localOffset` leads to, with its
// fixed part read into `local`: the first of LocalHeaderCandidates that holds one, found by
// FindZipLocalHeader. Fails with ZipLocalHeaderMissing when neither holds "PK\3\4", IoFailed
// when a read fails; `headerPos` (the central record's) names the entry in the error.
Result<std::int64_t, EntryFailure> FindLocalHeader(ArchiveFile& file, std::int64_t headerPos, std::uint64_t localOffset,
                                                   std::int64_t prefixShift, LocalHeaderBytes local);

struct ZipRecordImage {
  std::int64_t position = 0;
  std::vector<std::uint8_t> bytes;  // fixed part, then name and extra field when read
  std::size_t dosOffset = 0;
  std::size_t nameOffset = 0;  // within `bytes`
  std::size_t nameLength = 0;
  std::size_t extraOffset = 0;  // within `bytes`
  ExtraFieldTimes times;        // offsets relative to the extra field
  std::uint16_t flags = 0;

  std::span<const std::uint8_t> Name() const { return std::span(bytes).subspan(nameOffset, nameLength); }
};

struct ZipEntryRecords {
  ZipRecordImage central;
  ZipRecordImage local;
};

// `central` is the fixed part read at `headerPos`; `prefixShift` is what the archive's
// offsets leave out (ZipCentralDirectory::shift). Reads both names and extra fields; finds
// the extra-field times when asked. Fails with ZipExtraValueMissing when the central record
// marks a value as in its ZIP64 field that the field does not hold, with ZipLocalHeaderMissing
// when the local-header offset holds no "PK\3\4", with ZipLocalNameMismatch when the local
// header there carries another name, and with HeaderPastEndOfFile when a name or extra field
// runs past the end of the file.
Result<ZipEntryRecords, EntryFailure> ReadZipEntryRecords(ArchiveFile& file, std::int64_t headerPos,
                                                          CentralRecordBytes central, std::int64_t prefixShift,
                                                          bool withExtraFields);

// The same into `records`, whose byte vectors are reused: for a reader of entry after entry.
// On failure `records` holds whatever was read so far.
std::optional<EntryFailure> ReadZipEntryRecordsInto(ArchiveFile& file, std::int64_t headerPos,
                                                    CentralRecordBytes central, std::int64_t prefixShift,
                                                    bool withExtraFields, ZipEntryRecords& records);

}  // namespace velmor
