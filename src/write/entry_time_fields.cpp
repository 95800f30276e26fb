/*
 * Reads one entry's extended times back from the archive without changing it. A ZIP central record
 * at the position leads to the extra fields of both its records; anything else there is tried as
 * an LZH header. Both paths fill the one kept result, so a reference from an earlier Read shows
 * the newest entry.
 */
#include "write/entry_time_fields.h"

#include <utility>

#include "core/byte_order.h"
#include "write/lzh_header_image.h"
#include "write/zip_entry_records.h"

namespace velmor {

namespace {

// The 0x41 and 0x54 extended headers of a level-1 or level-2 header as time fields, and those
// with times that are not written.
std::vector<TimeField> LzhExtendedTimeFields(std::span<const std::uint8_t> header, const LzhHeaderLayout& layout) {
  std::vector<TimeField> fields;
  for (const auto& ext : layout.extended) {
    const std::size_t data = ext.offset + kLzhExtendedDataOffset;
    if (ext.type == kLzhExtendedWindowsTime) {
      TimeField field{TimeFieldKind::LzhWindowsTimes, ext.offset, {}, std::nullopt, {}};
      const TimeRole roles[] = {TimeRole::Creation, TimeRole::Modification, TimeRole::Access};
      for (std::size_t i = 0; i < 3; ++i) {
        // The three values lie at data, data + 8 and data + 16. No length is checked here, so a
        // header too short for its type must have been refused before this point.
        field.values.push_back(
            {roles[i], TimeEncoding::FileTime64, data + 8 * i, le::Load64(header.data() + data + 8 * i)});
      }
      fields.push_back(std::move(field));
    } else if (ext.type == kLzhExtendedUnixTime) {
      const TimeValueSlot modification{TimeRole::Modification, TimeEncoding::UnixSeconds32, data,
                                       le::Load32(header.data() + data)};
      fields.push_back({TimeFieldKind::LzhUnixTime, ext.offset, {modification}, std::nullopt, {}});
    } else if (auto kind = LzhUnwrittenTimeKind(ext.type, ext.size - kLzhExtendedDataOffset - kLzhNextSizeWidth)) {
      // With no values, the field gives StoreTimeFields nothing to overwrite, yet AppendLeftAlone
      // still reports it.
      fields.push_back({*kind, ext.offset, {}, LeftAloneReason::KindNotWritten, {}});
    }
  }
  return fields;
}

}  // namespace

Result<EntryTimeFields, EntryFailure> ReadEntryTimeFields(ArchiveFile& file, std::int64_t headerPos) {
  EntryTimeFieldsReader reader(file);
  // The reader dies on return, so the result is copied out of it by value.
  return reader.Read(headerPos);
}

EntryTimeFields& EntryTimeFieldsReader::Emptied() {
  // After a failed Read there is no value to reuse, so a fresh one takes its place.
  if (!last_) last_ = EntryTimeFields{};
  EntryTimeFields& fields = last_.value();
  fields.format = EntryFormat::Zip;
  fields.lzhLevel = -1;
  fields.centralWellFormed = true;
  fields.localWellFormed = true;
  fields.lzh.clear();
  return fields;
}

const Result<EntryTimeFields, EntryFailure>& EntryTimeFieldsReader::Read(std::int64_t headerPos) {
  auto central = ReadCentralRecordAt(file_, headerPos);
  if (!central) return last_ = Failure{central.error()};
  // An empty optional is no error: it sends the position on to the LZH path.
  if (central->has_value()) {
    // The records are read and checked as the writer reads them; their time fields are found
    // here, into kept storage.
    const auto shift = directory_.PrefixShift(headerPos);
    if (!shift) return last_ = Failure{shift.error()};
    if (auto failed = ReadZipEntryRecordsInto(file_, headerPos, **central, *shift, false, records_)) {
      return last_ = Failure{*failed};
    }
    // Everything from extraOffset to the end of the bytes is walked as extra field.
    FindZipExtraTimeFieldsInto(std::span(records_.central.bytes).subspan(records_.central.extraOffset),
                               ZipRecordKind::Central, central_);
    FindZipExtraTimeFieldsInto(std::span(records_.local.bytes).subspan(records_.local.extraOffset),
                               ZipRecordKind::Local, local_);
    // The fields of the last entry go back to be filled again for the next.
    std::optional<EntryFailure> refused = directory_.Check(headerPos);
    // Other refusals travel with the result, so the times found are still returned.
    if (refused && refused->kind == EntryWriteError::IoFailed) return last_ = Failure{*refused};
    EntryTimeFields& found = Emptied();
    found.refused = refused;
    // The old fields that land in central_ are stale until the next search overwrites them and
    // trims the rest: three old fields and one found leave one.
    found.central.swap(central_.fields);
    found.centralWellFormed = central_.wellFormed;
    found.local.swap(local_.fields);
    found.localWellFormed = local_.wellFormed;
    return last_;
  }
  auto header = ReadLzhHeader(file_, headerPos);
  if (!header) return last_ = Failure{header.error()};
  EntryTimeFields& found = Emptied();
  // An earlier ZIP entry may have left a refusal and fields here, and Emptied clears neither.
  found.refused.reset();
  found.central.clear();
  found.local.clear();
  found.format = EntryFormat::Lzh;
  found.lzhLevel = header->layout.level;
  if (found.lzhLevel == 0) {
    if (auto area = FindLzhLevel0UnixArea(header->bytes)) found.lzh.push_back(std::move(*area));
  } else {
    found.lzh = LzhExtendedTimeFields(header->bytes, header->layout);
  }
  return last_;
}

}  // namespace velmor
