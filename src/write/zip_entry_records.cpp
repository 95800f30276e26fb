#include "write/zip_entry_records.h"

#include <algorithm>

#include "core/byte_order.h"
#include "core/zip64_fields.h"

namespace velmor {

namespace {

// A short read means the bytes asked for are not in the file (any more).
EntryFailure ReadError(const FileFailure& error, std::int64_t position, EntryWriteError whenShort) {
  if (error.op == FileOp::Read && error.CameShort()) return {whenShort, position, std::nullopt};
  return {EntryWriteError::IoFailed, position, error};
}

// Reads the name and extra field that follow a record's fixed part (already at the start of
// `record.bytes`, which is sized for all three) and, when asked, finds the time fields of the
// extra field.
std::optional<EntryFailure> ReadNameAndExtra(ArchiveFile& file, std::int64_t headerPos, ZipRecordImage& record,
                                             std::size_t fixed, std::size_t nameLength, ZipRecordKind where,
                                             bool withTimes) {
  const std::int64_t at = record.position + static_cast<std::int64_t>(fixed);
  if (const FileStatus read = file.ReadAt(at, std::span(record.bytes).subspan(fixed)); !read) {
    return ReadError(read.error(), headerPos, EntryWriteError::HeaderPastEndOfFile);
  }
  record.nameOffset = fixed;
  record.nameLength = nameLength;
  record.extraOffset = fixed + nameLength;
  if (withTimes) record.times = FindZipExtraTimeFields(std::span(record.bytes).subspan(record.extraOffset), where);
  return std::nullopt;
}

// Puts the fixed part of a record at the start of `bytes`, sized for the name and extra field
// that follow; a vector kept from the last entry needs no new allocation.
void SetFixedPart(std::vector<std::uint8_t>& bytes, std::span<const std::uint8_t> fixed, std::size_t nameLength,
                  std::size_t extraLength) {
  bytes.resize(fixed.size() + nameLength + extraLength);
  std::copy(fixed.begin(), fixed.end(), bytes.begin());
}

}  // namespace

bool IsZipCentralRecord(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kCentralHeaderSignature.size() &&
         std::equal(kCentralHeaderSignature.begin(), kCentralHeaderSignature.end(), bytes.begin());
}

Result<std::optional<std::array<std::uint8_t, kZipCentralHeaderSize>>, EntryFailure> ReadCentralRecordAt(
    ArchiveFile& file, std::int64_t headerPos) {
  if (headerPos < 0) return FailEntry(EntryWriteError::NoHeaderAtPosition, headerPos);
  // The signature is read alone so that a small LZH header near the end of the file is not
  // taken for one that runs past it.
  std::array<std::uint8_t, kZipCentralHeaderSize> central{};
  const auto signature = std::span(central).first(kCentralHeaderSignature.size());
  if (const FileStatus read = file.ReadAt(headerPos, signature); !read) {
    return Failure{ReadError(read.error(), headerPos, EntryWriteError::NoHeaderAtPosition)};
  }
  if (!IsZipCentralRecord(signature)) return std::optional<std::array<std::uint8_t, kZipCentralHeaderSize>>{};
  const auto rest = std::span(central).subspan(signature.size());
  if (const FileStatus read = file.ReadAt(headerPos + static_cast<std::int64_t>(signature.size()), rest); !read) {
    return Failure{ReadError(read.error(), headerPos, EntryWriteError::HeaderPastEndOfFile)};
  }
  return std::optional{central};
}

Result<std::int64_t, EntryFailure> FindLocalHeader(ArchiveFile& file, std::int64_t headerPos, std::uint64_t localOffset,
                                                   std::int64_t prefixShift, LocalHeaderBytes local) {
  std::optional<EntryFailure> failed;
  const LocalHeaderFound found = FindZipLocalHeader(localOffset, prefixShift, [&](std::int64_t at) {
    if (const FileStatus read = file.ReadAt(at, local); !read) {
      // A place the file does not reach holds no header; any other failure ends the search.
      failed = ReadError(read.error(), headerPos, EntryWriteError::ZipLocalHeaderMissing);
      return LocalHeaderRead{{}, failed->kind != EntryWriteError::ZipLocalHeaderMissing};
    }
    return LocalHeaderRead{local, false};
  });
  if (found.readFailed) return Failure{*failed};
  if (found.position) return *found.position;
  return FailEntry(EntryWriteError::ZipLocalHeaderMissing, headerPos);
}

std::optional<EntryFailure> ReadZipEntryRecordsInto(ArchiveFile& file, std::int64_t headerPos,
                                                    CentralRecordBytes central, std::int64_t prefixShift,
                                                    bool withExtraFields, ZipEntryRecords& records) {
  if (!IsZipCentralRecord(central)) return EntryFailure{EntryWriteError::NoHeaderAtPosition, headerPos, std::nullopt};
  records.central.times = {};
  records.local.times = {};
  const std::size_t centralNameLength = le::Load16(central.data() + kCentralNameLengthOffset);
  const std::size_t centralExtraLength = le::Load16(central.data() + kCentralExtraLengthOffset);
  records.central.position = headerPos;
  SetFixedPart(records.central.bytes, central, centralNameLength, centralExtraLength);
  records.central.dosOffset = kCentralDosTimeOffset;
  records.central.flags = le::Load16(central.data() + kCentralFlagsOffset);
  // The central record's name and extra field come first only when the local header's offset
  // is in its ZIP64 field; else after the local header's, as always.
  const bool offsetInExtra = le::Load32(central.data() + kCentralLocalOffsetOffset) == kZip64Marker32;
  auto readCentral = [&]() -> std::optional<EntryFailure> {
    if (auto failed = ReadNameAndExtra(file, headerPos, records.central, central.size(), centralNameLength,
                                       ZipRecordKind::Central, withExtraFields)) {
      return failed;
    }
    if (!CentralRecordValues(central, std::span(records.central.bytes).subspan(records.central.extraOffset))) {
      return EntryFailure{EntryWriteError::ZipExtraValueMissing, headerPos, std::nullopt};
    }
    return std::nullopt;
  };
  std::uint64_t localOffset = le::Load32(central.data() + kCentralLocalOffsetOffset);
  if (offsetInExtra) {
    if (auto failed = readCentral()) return failed;
    localOffset = CentralRecordValues(central, std::span(records.central.bytes).subspan(records.central.extraOffset))
                      ->localHeaderOffset;
  }
  std::array<std::uint8_t, kZipLocalHeaderSize> local{};
  const auto localPos = FindLocalHeader(file, headerPos, localOffset, prefixShift, local);
  if (!localPos) return localPos.error();
  const std::size_t localNameLength = le::Load16(local.data() + kLocalNameLengthOffset);
  const std::size_t localExtraLength = le::Load16(local.data() + kLocalExtraLengthOffset);
  records.local.position = *localPos;
  SetFixedPart(records.local.bytes, local, localNameLength, localExtraLength);
  records.local.dosOffset = kLocalDosTimeOffset;
  records.local.flags = le::Load16(local.data() + kLocalFlagsOffset);
  if (auto failed = ReadNameAndExtra(file, headerPos, records.local, local.size(), localNameLength,
                                     ZipRecordKind::Local, withExtraFields)) {
    return failed;
  }
  if (!offsetInExtra) {
    if (auto failed = readCentral()) return failed;
  }
  // As libzip does before trusting the pair: a local header of another entry (or one inside
  // an entry's data) carries another name.
  if (!std::ranges::equal(records.local.Name(), records.central.Name())) {
    return EntryFailure{EntryWriteError::ZipLocalNameMismatch, headerPos, std::nullopt};
  }
  return std::nullopt;
}

Result<ZipEntryRecords, EntryFailure> ReadZipEntryRecords(ArchiveFile& file, std::int64_t headerPos,
                                                          CentralRecordBytes central, std::int64_t prefixShift,
                                                          bool withExtraFields) {
  ZipEntryRecords records;
  if (auto failed = ReadZipEntryRecordsInto(file, headerPos, central, prefixShift, withExtraFields, records)) {
    return Failure{*failed};
  }
  return records;
}

}  // namespace velmor
