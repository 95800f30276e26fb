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
        field.values.push_back(
            {roles[i], TimeEncoding::FileTime64, data + 8 * i, le::Load64(header.data() + data + 8 * i)});
      }
      fields.push_back(std::move(field));
    } else if (ext.type == kLzhExtendedUnixTime) {
      const TimeValueSlot modification{TimeRole::Modification, TimeEncoding::UnixSeconds32, data,
                                       le::Load32(header.data() + data)};
      fields.push_back({TimeFieldKind::LzhUnixTime, ext.offset, {modification}, std::nullopt, {}});
    } else if (auto kind = LzhUnwrittenTimeKind(ext.type, ext.size - kLzhExtendedDataOffset - kLzhNextSizeWidth)) {
      fields.push_back({*kind, ext.offset, {}, LeftAloneReason::KindNotWritten, {}});
    }
  }
  return fields;
}

}  // namespace

Result<EntryTimeFields, EntryError> ReadEntryTimeFields(ArchiveFile& file, std::int64_t headerPos) {
  return EntryTimeFieldsReader(file).Read(headerPos);
}

Result<EntryTimeFields, EntryError> EntryTimeFieldsReader::Read(std::int64_t headerPos) {
  EntryTimeFields found;
  auto central = ReadCentralRecordAt(file_, headerPos);
  if (!central) return Failure{central.error()};
  if (central->has_value()) {
    if (auto failed = ReadZipEntryRecordsInto(file_, headerPos, **central, true, records_)) return Failure{*failed};
    // The fields are moved out; the record bytes stay for the next entry.
    found.format = EntryFormat::Zip;
    found.central = std::move(records_.central.times.fields);
    found.centralWellFormed = records_.central.times.wellFormed;
    found.local = std::move(records_.local.times.fields);
    found.localWellFormed = records_.local.times.wellFormed;
    return found;
  }
  auto header = ReadLzhHeader(file_, headerPos);
  if (!header) return Failure{header.error()};
  found.format = EntryFormat::Lzh;
  found.lzhLevel = header->layout.level;
  if (found.lzhLevel == 0) {
    if (auto area = FindLzhLevel0UnixArea(header->bytes)) found.lzh.push_back(std::move(*area));
  } else {
    found.lzh = LzhExtendedTimeFields(header->bytes, header->layout);
  }
  return found;
}

}  // namespace velmor
