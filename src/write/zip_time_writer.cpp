#include "write/zip_time_writer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/byte_order.h"
#include "core/time_stamps.h"
#include "write/extended_time_fields.h"

namespace velmor {

namespace {

constexpr std::size_t kDosTimeSize = 4;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;

// With both flags set, traditional PKWARE encryption checks the password against the high
// byte of the DOS time: a new time would make the entry unreadable with the right password.
bool TimeIsPasswordCheck(std::uint16_t flags) {
  return (flags & kFlagEncrypted) && (flags & kFlagDataDescriptor);
}

Failure<EntryError> Fail(EntryWriteError kind, std::int64_t position,
                         std::optional<FileError> file = std::nullopt) {
  return Failure{EntryError{kind, position, file}};
}

// One record (central or local) as read: its fixed part, then name and extra field when the
// extra-field times are to be written too.
struct RecordImage {
  std::int64_t position = 0;
  std::vector<std::uint8_t> bytes;
  std::size_t dosOffset = 0;
  std::size_t extraOffset = 0;
  std::vector<TimeField> fields;  // offsets relative to the extra field
};

// The run from the DOS time to the last time value of the extra field, written in one write:
// the bytes between are written back as they were read.
BytePatch RecordPatch(const RecordImage& record, const PickedTime& picked) {
  std::size_t end = record.dosOffset + kDosTimeSize;
  for (const auto& field : record.fields) {
    for (const auto& value : field.values) {
      const std::size_t width = value.encoding == TimeEncoding::FileTime64 ? 8 : 4;
      end = std::max(end, record.extraOffset + value.offset + width);
    }
  }
  std::vector<std::uint8_t> replacement = record.bytes;
  le::Store32(replacement.data() + record.dosOffset, picked.dos);
  StoreTimeFields(std::span(replacement).subspan(record.extraOffset), record.fields, picked.Unix32(), picked.fileTime);

  const auto from = static_cast<std::ptrdiff_t>(record.dosOffset);
  const auto to = static_cast<std::ptrdiff_t>(end);
  BytePatch patch;
  patch.position = record.position + from;
  patch.original.assign(record.bytes.begin() + from, record.bytes.begin() + to);
  patch.replacement.assign(replacement.begin() + from, replacement.begin() + to);
  return patch;
}

// Reads the name and extra field that follow a record's fixed part and finds the time
// fields of the extra field.
std::optional<EntryError> ReadExtraTimes(ArchiveFile& file, std::int64_t headerPos, RecordImage& record,
                                         std::size_t nameLength, std::size_t extraLength, ZipRecordKind where) {
  const std::size_t fixed = record.bytes.size();
  record.bytes.resize(fixed + nameLength + extraLength);
  const FileStatus read = file.Read(std::span(record.bytes).subspan(fixed));
  if (!read) {
    if (read.error().op == FileOp::Read && read.error().cameShort()) {
      return EntryError{EntryWriteError::HeaderPastEndOfFile, headerPos, std::nullopt};
    }
    return EntryError{EntryWriteError::IoFailed, headerPos, read.error()};
  }
  record.extraOffset = fixed + nameLength;
  record.fields = FindZipExtraTimeFields(std::span(record.bytes).subspan(record.extraOffset), where).fields;
  return std::nullopt;
}

}  // namespace

bool IsZipCentralRecord(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kCentralHeaderSignature.size() &&
         std::equal(kCentralHeaderSignature.begin(), kCentralHeaderSignature.end(), bytes.begin());
}

PlanResult PlanZipEntryTime(ArchiveFile& file, std::int64_t headerPos, CentralRecordBytes central,
                            const PickedTime& picked, const WriteOptions& options) {
  if (!IsZipCentralRecord(central)) return Fail(EntryWriteError::NoHeaderAtPosition, headerPos);
  if (TimeIsPasswordCheck(le::Load16(central.data() + kCentralFlagsOffset))) {
    return Fail(EntryWriteError::ZipEncryptedWithDescriptor, headerPos);
  }

  const std::int64_t localPos = le::Load32(central.data() + kCentralLocalOffsetOffset);
  std::array<std::uint8_t, kZipLocalHeaderSize> local{};
  if (const FileStatus read = ReadAt(file, localPos, local); !read) {
    if (read.error().op == FileOp::Read && read.error().cameShort()) {
      return Fail(EntryWriteError::ZipLocalHeaderMissing, headerPos);
    }
    return Fail(EntryWriteError::IoFailed, headerPos, read.error());
  }
  if (!std::equal(kLocalHeaderSignature.begin(), kLocalHeaderSignature.end(), local.begin())) {
    return Fail(EntryWriteError::ZipLocalHeaderMissing, headerPos);
  }
  if (TimeIsPasswordCheck(le::Load16(local.data() + kLocalFlagsOffset))) {
    return Fail(EntryWriteError::ZipEncryptedWithDescriptor, headerPos);
  }

  RecordImage centralRecord{headerPos, {central.begin(), central.end()}, kCentralDosTimeOffset, 0, {}};
  RecordImage localRecord{localPos, {local.begin(), local.end()}, kLocalDosTimeOffset, 0, {}};
  if (!options.dosOnly) {
    // The file position is just after the local header's fixed part.
    if (auto failed = ReadExtraTimes(file, headerPos, localRecord, le::Load16(local.data() + kLocalNameLengthOffset),
                                     le::Load16(local.data() + kLocalExtraLengthOffset), ZipRecordKind::Local)) {
      return Failure{*failed};
    }
    if (const FileStatus sought = file.Seek(headerPos + static_cast<std::int64_t>(kZipCentralHeaderSize)); !sought) {
      return Fail(EntryWriteError::IoFailed, headerPos, sought.error());
    }
    if (auto failed =
            ReadExtraTimes(file, headerPos, centralRecord, le::Load16(central.data() + kCentralNameLengthOffset),
                           le::Load16(central.data() + kCentralExtraLengthOffset), ZipRecordKind::Central)) {
      return Failure{*failed};
    }
    // A 32-bit Unix field would wrap to 1970: the entry is left alone rather than half right.
    if ((HasUnixSeconds(centralRecord.fields) || HasUnixSeconds(localRecord.fields)) && !picked.FitsUnixField()) {
      return Fail(EntryWriteError::UnixTimeOverflow, headerPos);
    }
  }

  EntryRewrite rewrite;
  rewrite.headerPos = headerPos;
  rewrite.format = EntryFormat::Zip;
  // The central record first: it is what listings read, and it is put back if the local
  // header cannot be written.
  rewrite.patches.push_back(RecordPatch(centralRecord, picked));
  rewrite.patches.push_back(RecordPatch(localRecord, picked));
  rewrite.storedTime = DosDateTimeToDateTime(picked.dos).value();
  return rewrite;
}

EntryResult WriteZipEntryTime(ArchiveFile& file, std::int64_t headerPos, CentralRecordBytes central,
                              TDateTime picked, const WriteOptions& options) {
  if (!IsPickableTime(picked)) return Fail(EntryWriteError::PickedTimeOutOfRange, headerPos);
  auto plan = PlanZipEntryTime(file, headerPos, central, MakePickedTime(picked), options);
  if (!plan) return Failure{plan.error()};
  return ApplyEntryRewrite(file, *plan);
}

}  // namespace velmor
