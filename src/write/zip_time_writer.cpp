#include "write/zip_time_writer.h"

#include <algorithm>

#include "core/byte_order.h"
#include "core/time_stamps.h"
#include "write/extended_time_fields.h"
#include "write/present_time.h"

namespace velmor {

namespace {

constexpr std::size_t kDosTimeSize = 4;
constexpr std::uint16_t kFlagEncrypted = 0x0001;

// With both flags set, traditional PKWARE encryption checks the password against the high
// byte of the DOS time: a new time would make the entry unreadable with the right password.
bool TimeIsPasswordCheck(std::uint16_t flags) { return (flags & kFlagEncrypted) && (flags & kZipFlagDataDescriptor); }

// The run from the DOS time to the last time value of the extra field, written in one write:
// the bytes between are written back as they were read.
BytePatch RecordPatch(const ZipRecordImage& record, const PickedTime& picked) {
  std::size_t end = record.dosOffset + kDosTimeSize;
  for (const auto& field : record.times.fields) {
    for (const auto& value : field.values) {
      const std::size_t width = value.encoding == TimeEncoding::FileTime64 ? 8 : 4;
      end = std::max(end, record.extraOffset + value.offset + width);
    }
  }
  // Only the run is copied and stamped: the fields' offsets are moved to its start.
  const std::size_t from = record.dosOffset;
  BytePatch patch;
  patch.position = record.position + static_cast<std::int64_t>(from);
  patch.original = std::span(record.bytes).subspan(from, end - from);
  patch.replacement = std::span<const std::uint8_t>(patch.original);
  const std::span<std::uint8_t> run = patch.replacement.bytes();
  le::Store32(run.data(), picked.dos);
  // A run that ends before the extra field has no value to store.
  if (end > record.extraOffset) {
    StoreTimeFields(run.subspan(record.extraOffset - from), record.times.fields, picked.Unix32(), picked.fileTime);
  }
  return patch;
}

}  // namespace

PlanResult PlanZipEntryTime(ArchiveFile& file, std::int64_t headerPos, CentralRecordBytes central,
                            std::int64_t prefixShift, const PickedTime& picked, const WriteOptions& options,
                            ZipEntryRecords& records) {
  if (auto failed = ReadZipEntryRecordsInto(file, headerPos, central, prefixShift, !options.dosOnly, records)) {
    return Failure{*failed};
  }
  const ZipRecordImage& centralRecord = records.central;
  const ZipRecordImage& localRecord = records.local;
  if (options.clamp) {
    const auto present = ZipEntryPresentTime(records, picked.dosZone);
    if (present && *present <= PickedInstant(picked)) {
      EntryRewrite kept;
      kept.headerPos = headerPos;
      kept.format = EntryFormat::Zip;
      kept.kept = true;
      // What a listing shows: the central record's DOS time.
      const auto shown = DosDateTimeToDateTime(le::Read32(centralRecord.bytes, centralRecord.dosOffset).value_or(0));
      kept.storedTime = shown ? *shown : 0;
      return kept;
    }
  }
  if (TimeIsPasswordCheck(centralRecord.flags) || TimeIsPasswordCheck(localRecord.flags)) {
    return FailEntry(EntryWriteError::ZipEncryptedWithDescriptor, headerPos);
  }
  // A 32-bit Unix field would wrap to 1970: the entry is left alone rather than half right.
  if ((HasUnixSeconds(centralRecord.times.fields) || HasUnixSeconds(localRecord.times.fields)) &&
      !picked.FitsUnixField()) {
    return FailEntry(EntryWriteError::UnixTimeOverflow, headerPos);
  }

  EntryRewrite rewrite;
  rewrite.headerPos = headerPos;
  rewrite.format = EntryFormat::Zip;
  // The central record first: it is what listings read, and it is put back if the local
  // header cannot be written.
  rewrite.patches.push_back(RecordPatch(centralRecord, picked));
  rewrite.patches.push_back(RecordPatch(localRecord, picked));
  rewrite.storedTime = picked.dosShown;
  AppendLeftAlone(rewrite.leftAlone, centralRecord.times.fields, centralRecord.times.record);
  AppendLeftAlone(rewrite.leftAlone, localRecord.times.fields, localRecord.times.record);
  return rewrite;
}

}  // namespace velmor
