#include "write/extended_time_fields.h"

#include <algorithm>
#include <array>

#include "core/byte_order.h"
#include "write/lzh_header_image.h"

namespace velmor {

namespace {

constexpr std::size_t kExtraRecordHeaderSize = 4;  // id, size
constexpr std::size_t kUnixSecondsSize = 4;
constexpr std::size_t kFileTimeSize = 8;

// The extra-field ids that hold times; the first four are written.
struct ZipTimeRecord {
  std::uint16_t id;
  TimeFieldKind kind;
};
constexpr ZipTimeRecord kZipTimeRecords[] = {
    {kZipExtraExtendedTimestamp, TimeFieldKind::ZipExtendedTimestamp},
    {kZipExtraNtfs, TimeFieldKind::ZipNtfs},
    {kZipExtraInfoZipUnix, TimeFieldKind::ZipInfoZipUnix},
    {kZipExtraPkwareUnix, TimeFieldKind::ZipPkwareUnix},
    {0x000C, TimeFieldKind::ZipOpenVms},
    {0x4D49, TimeFieldKind::ZipInfoZipVms},
    {0x07C8, TimeFieldKind::ZipMacintoshOld},
    {0x334D, TimeFieldKind::ZipMacintosh},
    {0x4D63, TimeFieldKind::ZipSmartZipMacintosh},
};

std::optional<TimeFieldKind> ZipTimeKind(std::uint16_t id) {
  for (const auto& record : kZipTimeRecords) {
    if (record.id == id) return record.kind;
  }
  return std::nullopt;
}

// UT: a flags byte, then the times its bits 0, 1, 2 name, in that order.
constexpr std::size_t kUtFlagsSize = 1;
constexpr TimeRole kUtRoles[] = {TimeRole::Modification, TimeRole::Access, TimeRole::Creation};

// NTFS: 4 reserved bytes, then {tag, size, data} attributes; tag 1 holds three FILETIMEs.
constexpr std::size_t kNtfsReservedSize = 4;
constexpr std::size_t kNtfsAttributeHeaderSize = 4;
constexpr std::uint16_t kNtfsTimesTag = 0x0001;
constexpr std::size_t kNtfsTimesSize = 3 * kFileTimeSize;
constexpr TimeRole kNtfsRoles[] = {TimeRole::Modification, TimeRole::Access, TimeRole::Creation};

// UX and PKWARE Unix: access time, then modification time.
constexpr std::size_t kUnixPairSize = 2 * kUnixSecondsSize;
constexpr TimeRole kUnixPairRoles[] = {TimeRole::Access, TimeRole::Modification};

// LZH level 0: name, data CRC, then the area.
constexpr std::size_t kLzhUnixAreaSize = 12;
constexpr std::uint8_t kLzhUnixAreaId = 'U';
constexpr std::uint8_t kLzhOs9AreaId = 'K';  // OS-9/68k LHa: the same layout
constexpr std::size_t kLzhUnixAreaVersionOffset = 1;
constexpr std::size_t kLzhUnixAreaTimeOffset = 2;

// LZH extended headers with creation and access times, by their data size.
constexpr std::uint8_t kLzhExtendedOs2Attributes = 0x7F;
constexpr std::size_t kLzhOs2AttributesDataSize = 16;
constexpr std::uint8_t kLzhExtendedUnixAttributes = 0xFF;
constexpr std::size_t kLzhUnixAttributesDataSize = 20;

TimeValueSlot Slot(std::span<const std::uint8_t> bytes, TimeRole role, TimeEncoding encoding, std::size_t offset) {
  const std::uint64_t stored =
      encoding == TimeEncoding::FileTime64 ? le::Load64(bytes.data() + offset) : le::Load32(bytes.data() + offset);
  return {role, encoding, offset, stored};
}

// Gives `field` its kind and offset and empties it; its vectors keep their storage.
void Reset(TimeField& field, TimeFieldKind kind, std::size_t offset) {
  field.kind = kind;
  field.offset = offset;
  field.values.clear();
  field.leftAlone.reset();
  field.unreadable.clear();
}

void LeftAlone(TimeField& field, TimeFieldKind kind, std::size_t offset, LeftAloneReason reason,
               std::span<const TimeRole> roles) {
  Reset(field, kind, offset);
  field.leftAlone = reason;
  field.unreadable.assign(roles.begin(), roles.end());
}

// One to three roles, held in place: every UT record of a listing names its roles.
struct RoleList {
  std::array<TimeRole, 3> roles{};
  std::size_t count = 0;
  const TimeRole* begin() const { return roles.data(); }
  const TimeRole* end() const { return roles.data() + count; }
};

// The roles a UT flags byte names, in flag order.
RoleList UtRoles(std::uint8_t flags) {
  RoleList list;
  for (int bit = 0; bit < 3; ++bit) {
    if (flags & (1u << bit)) list.roles[list.count++] = kUtRoles[bit];
  }
  return list;
}

bool HoldsSomething(const TimeField& field) { return !field.values.empty() || field.leftAlone.has_value(); }

// `data` and `size` lie inside `extra`. False when the record yields no field.
bool ExtendedTimestamp(std::span<const std::uint8_t> extra, std::size_t data, std::size_t size, TimeField& field) {
  const std::size_t record = data - kExtraRecordHeaderSize;
  // Without its flags byte libarchive refuses the entry; nobody reads a time from it.
  if (size < kUtFlagsSize) {
    LeftAlone(field, TimeFieldKind::ZipExtendedTimestamp, record, LeftAloneReason::TooShort, {});
    return true;
  }
  Reset(field, TimeFieldKind::ZipExtendedTimestamp, record);
  bool cut = false;
  std::size_t at = kUtFlagsSize;
  for (const TimeRole role : UtRoles(extra[data])) {
    if (at + kUnixSecondsSize <= size) {
      field.values.push_back(Slot(extra, role, TimeEncoding::UnixSeconds32, data + at));
      at += kUnixSecondsSize;
      continue;
    }
    // Named but not there whole. Missing at the very end is the short form Info-ZIP's central
    // copy (and Go's local one) use; a value cut in the middle is damage.
    cut = cut || at < size;
    field.unreadable.push_back(role);
    at = size;
  }
  if (cut) {
    field.leftAlone = LeftAloneReason::TooShort;
  } else {
    field.unreadable.clear();
  }
  return HoldsSomething(field);
}

// As 7-Zip reads it: the attributes in order, up to one that runs past the record.
bool Ntfs(std::span<const std::uint8_t> extra, std::size_t data, std::size_t size, TimeField& field) {
  Reset(field, TimeFieldKind::ZipNtfs, data - kExtraRecordHeaderSize);
  std::size_t at = kNtfsReservedSize;
  while (at + kNtfsAttributeHeaderSize <= size) {
    const std::uint16_t tag = le::Load16(extra.data() + data + at);
    const std::size_t length = le::Load16(extra.data() + data + at + 2);
    const std::size_t body = at + kNtfsAttributeHeaderSize;
    const bool inside = length <= size - body;
    if (tag == kNtfsTimesTag) {
      if (inside && length == kNtfsTimesSize) {
        for (std::size_t i = 0; i < 3; ++i) {
          field.values.push_back(Slot(extra, kNtfsRoles[i], TimeEncoding::FileTime64, data + body + i * kFileTimeSize));
        }
      } else if (!field.leftAlone) {
        field.leftAlone = inside ? LeftAloneReason::NtfsTimesSize : LeftAloneReason::TooShort;
      }
    }
    if (!inside) break;
    at = body + length;
  }
  if (field.leftAlone && field.values.empty()) field.unreadable.assign(std::begin(kNtfsRoles), std::end(kNtfsRoles));
  return HoldsSomething(field);
}

void UnixPair(std::span<const std::uint8_t> extra, std::size_t data, std::size_t size, TimeFieldKind kind,
              TimeField& field) {
  const std::size_t record = data - kExtraRecordHeaderSize;
  if (size < kUnixPairSize) {
    LeftAlone(field, kind, record, LeftAloneReason::TooShort, kUnixPairRoles);
    return;
  }
  Reset(field, kind, record);
  field.values.push_back(Slot(extra, TimeRole::Access, TimeEncoding::UnixSeconds32, data));
  field.values.push_back(Slot(extra, TimeRole::Modification, TimeEncoding::UnixSeconds32, data + kUnixSecondsSize));
}

// A record of a time kind whose length runs past the extra field: its times, as far as they
// can be told, are unreadable.
void PastExtraField(std::span<const std::uint8_t> extra, std::size_t record, TimeFieldKind kind, TimeField& field) {
  RoleList roles;
  const auto take = [&roles](std::span<const TimeRole> named) {
    std::copy(named.begin(), named.end(), roles.roles.begin());
    roles.count = named.size();
  };
  switch (kind) {
    case TimeFieldKind::ZipExtendedTimestamp:
      if (record + kExtraRecordHeaderSize < extra.size()) roles = UtRoles(extra[record + kExtraRecordHeaderSize]);
      break;
    case TimeFieldKind::ZipNtfs:
      take(kNtfsRoles);
      break;
    case TimeFieldKind::ZipInfoZipUnix:
    case TimeFieldKind::ZipPkwareUnix:
      take(kUnixPairRoles);
      break;
    default:
      break;
  }
  LeftAlone(field, kind, record, LeftAloneReason::PastExtraField, std::span(roles.begin(), roles.count));
}

}  // namespace

const char* TimeFieldKindName(TimeFieldKind kind) {
  switch (kind) {
    case TimeFieldKind::ZipExtendedTimestamp:
      return "UT";
    case TimeFieldKind::ZipNtfs:
      return "NTFS";
    case TimeFieldKind::ZipInfoZipUnix:
      return "UX";
    case TimeFieldKind::ZipPkwareUnix:
      return "PKWARE-Unix";
    case TimeFieldKind::LzhLevel0Unix:
      return "level0-Unix";
    case TimeFieldKind::LzhWindowsTimes:
      return "0x41";
    case TimeFieldKind::LzhUnixTime:
      return "0x54";
    case TimeFieldKind::ZipOpenVms:
      return "OpenVMS";
    case TimeFieldKind::ZipInfoZipVms:
      return "IM";
    case TimeFieldKind::ZipMacintoshOld:
      return "Mac";
    case TimeFieldKind::ZipMacintosh:
      return "M3";
    case TimeFieldKind::ZipSmartZipMacintosh:
      return "SmartZIP";
    case TimeFieldKind::LzhOs2Attributes:
      return "0x7F";
    case TimeFieldKind::LzhUnixAttributes:
      return "0xFF";
  }
  return "unknown";
}

ExtraFieldTimes FindZipExtraTimeFields(std::span<const std::uint8_t> extra, ZipRecordKind where) {
  ExtraFieldTimes found;
  FindZipExtraTimeFieldsInto(extra, where, found);
  return found;
}

void FindZipExtraTimeFieldsInto(std::span<const std::uint8_t> extra, ZipRecordKind where, ExtraFieldTimes& found) {
  found.record = where;
  found.wellFormed = true;
  std::size_t count = 0;
  // The next field is filled in place of one found before, when there is one.
  const auto next = [&found, &count]() -> TimeField& {
    if (count == found.fields.size()) found.fields.emplace_back();
    return found.fields[count];
  };
  std::size_t at = 0;
  // Fewer than four bytes left over are padding, as some tools leave it.
  while (at + kExtraRecordHeaderSize <= extra.size()) {
    const std::uint16_t id = le::Load16(extra.data() + at);
    const std::size_t size = le::Load16(extra.data() + at + 2);
    const std::size_t data = at + kExtraRecordHeaderSize;
    const std::optional<TimeFieldKind> kind = ZipTimeKind(id);
    if (size > extra.size() - data) {
      // Every reader stops here and keeps what it found before.
      found.wellFormed = false;
      if (kind) {
        PastExtraField(extra, at, *kind, next());
        ++count;
      }
      break;
    }
    if (kind) {
      TimeField& field = next();
      bool kept = true;
      switch (*kind) {
        case TimeFieldKind::ZipExtendedTimestamp:
          kept = ExtendedTimestamp(extra, data, size, field);
          break;
        case TimeFieldKind::ZipNtfs:
          kept = Ntfs(extra, data, size, field);
          break;
        case TimeFieldKind::ZipInfoZipUnix:
        case TimeFieldKind::ZipPkwareUnix:
          UnixPair(extra, data, size, *kind, field);
          break;
        default:
          LeftAlone(field, *kind, at, LeftAloneReason::KindNotWritten, {});
          break;
      }
      if (kept) ++count;
    }
    at = data + size;
  }
  found.fields.resize(count);
}

std::optional<TimeField> FindLzhLevel0UnixArea(std::span<const std::uint8_t> header) {
  if (header.size() <= kLzhNameLengthOffset) return std::nullopt;
  const std::size_t area = kLzhNameOffset + header[kLzhNameLengthOffset] + kLzhDataCrcSize;
  if (!le::Fits(header.size(), area, kLzhUnixAreaSize)) return std::nullopt;
  const std::uint8_t id = header[area];
  const bool versionZero = header[area + kLzhUnixAreaVersionOffset] == 0;
  const bool lhasaReads = (id == kLzhUnixAreaId || id == kLzhOs9AreaId) && versionZero;
  const bool libarchiveReads = id == kLzhUnixAreaId && header.size() - area == kLzhUnixAreaSize;
  if (!lhasaReads && !libarchiveReads) return std::nullopt;
  return TimeField{TimeFieldKind::LzhLevel0Unix,
                   area,
                   {Slot(header, TimeRole::Modification, TimeEncoding::UnixSeconds32, area + kLzhUnixAreaTimeOffset)},
                   std::nullopt,
                   {}};
}

std::optional<TimeFieldKind> LzhUnwrittenTimeKind(std::uint8_t type, std::size_t dataSize) {
  if (type == kLzhExtendedOs2Attributes && dataSize == kLzhOs2AttributesDataSize) {
    return TimeFieldKind::LzhOs2Attributes;
  }
  if (type == kLzhExtendedUnixAttributes && dataSize == kLzhUnixAttributesDataSize) {
    return TimeFieldKind::LzhUnixAttributes;
  }
  return std::nullopt;
}

bool HasUnixSeconds(const std::vector<TimeField>& fields) {
  return std::any_of(fields.begin(), fields.end(), [](const TimeField& f) {
    return std::any_of(f.values.begin(), f.values.end(),
                       [](const TimeValueSlot& v) { return v.encoding == TimeEncoding::UnixSeconds32; });
  });
}

void StoreTimeFields(std::span<std::uint8_t> bytes, const std::vector<TimeField>& fields, std::uint32_t unixSeconds,
                     std::uint64_t fileTime) {
  for (const auto& field : fields) {
    for (const auto& value : field.values) {
      const bool stored = value.encoding == TimeEncoding::FileTime64 ? le::Write64(bytes, value.offset, fileTime)
                                                                     : le::Write32(bytes, value.offset, unixSeconds);
      (void)stored;  // the slots were found inside these bytes
    }
  }
}

void AppendLeftAlone(std::vector<LeftAloneTimeField>& into, const std::vector<TimeField>& fields,
                     std::optional<ZipRecordKind> record) {
  for (const TimeField& field : fields) {
    if (field.leftAlone) into.push_back({field.kind, record, *field.leftAlone});
  }
}

}  // namespace velmor
