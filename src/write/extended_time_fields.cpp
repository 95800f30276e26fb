#include "write/extended_time_fields.h"

#include <algorithm>

#include "core/byte_order.h"
#include "write/lzh_header_image.h"

namespace velmor {

namespace {

constexpr std::size_t kExtraRecordHeaderSize = 4;  // id, size
constexpr std::size_t kUnixSecondsSize = 4;
constexpr std::size_t kFileTimeSize = 8;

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

// LZH level 0: name, data CRC, then the area.
constexpr std::size_t kLzhUnixAreaSize = 12;
constexpr std::uint8_t kLzhUnixAreaId = 'U';
constexpr std::size_t kLzhUnixAreaTimeOffset = 2;

TimeValueSlot Slot(std::span<const std::uint8_t> bytes, TimeRole role, TimeEncoding encoding, std::size_t offset) {
  const std::uint64_t stored =
      encoding == TimeEncoding::FileTime64 ? le::Load64(bytes.data() + offset) : le::Load32(bytes.data() + offset);
  return {role, encoding, offset, stored};
}

std::optional<TimeField> ExtendedTimestamp(std::span<const std::uint8_t> extra, std::size_t data, std::size_t size,
                                           ZipRecordKind where) {
  if (size < kUtFlagsSize) return std::nullopt;
  TimeField field{TimeFieldKind::ZipExtendedTimestamp, data - kExtraRecordHeaderSize, {}};
  const std::uint8_t flags = extra[data];
  std::size_t at = kUtFlagsSize;
  for (int bit = 0; bit < 3; ++bit) {
    if (!(flags & (1u << bit))) continue;
    if (at + kUnixSecondsSize > size) {
      // The central copy is short by design; a local copy that is short is not trusted.
      if (where == ZipRecordKind::Local) return std::nullopt;
      break;
    }
    field.values.push_back(Slot(extra, kUtRoles[bit], TimeEncoding::UnixSeconds32, data + at));
    at += kUnixSecondsSize;
  }
  if (field.values.empty()) return std::nullopt;
  return field;
}

std::optional<TimeField> Ntfs(std::span<const std::uint8_t> extra, std::size_t data, std::size_t size) {
  TimeField field{TimeFieldKind::ZipNtfs, data - kExtraRecordHeaderSize, {}};
  std::size_t at = kNtfsReservedSize;
  while (at + kNtfsAttributeHeaderSize <= size) {
    const std::uint16_t tag = le::Load16(extra.data() + data + at);
    const std::size_t length = le::Load16(extra.data() + data + at + 2);
    const std::size_t body = at + kNtfsAttributeHeaderSize;
    if (body + length > size) return std::nullopt;  // an attribute past the record: not trusted
    if (tag == kNtfsTimesTag && length == kNtfsTimesSize) {
      for (std::size_t i = 0; i < 3; ++i) {
        field.values.push_back(Slot(extra, kNtfsRoles[i], TimeEncoding::FileTime64, data + body + i * kFileTimeSize));
      }
    }
    at = body + length;
  }
  if (field.values.empty()) return std::nullopt;
  return field;
}

std::optional<TimeField> UnixPair(std::span<const std::uint8_t> extra, std::size_t data, std::size_t size,
                                  TimeFieldKind kind) {
  if (size < kUnixPairSize) return std::nullopt;
  return TimeField{kind,
                   data - kExtraRecordHeaderSize,
                   {Slot(extra, TimeRole::Access, TimeEncoding::UnixSeconds32, data),
                    Slot(extra, TimeRole::Modification, TimeEncoding::UnixSeconds32, data + kUnixSecondsSize)}};
}

}  // namespace

ExtraFieldTimes FindZipExtraTimeFields(std::span<const std::uint8_t> extra, ZipRecordKind where) {
  ExtraFieldTimes found;
  std::size_t at = 0;
  // Fewer than four bytes left over are padding, as some tools leave it.
  while (at + kExtraRecordHeaderSize <= extra.size()) {
    const std::uint16_t id = le::Load16(extra.data() + at);
    const std::size_t size = le::Load16(extra.data() + at + 2);
    const std::size_t data = at + kExtraRecordHeaderSize;
    if (data + size > extra.size()) return {false, {}};
    std::optional<TimeField> field;
    switch (id) {
      case kZipExtraExtendedTimestamp:
        field = ExtendedTimestamp(extra, data, size, where);
        break;
      case kZipExtraNtfs:
        field = Ntfs(extra, data, size);
        break;
      case kZipExtraInfoZipUnix:
        field = UnixPair(extra, data, size, TimeFieldKind::ZipInfoZipUnix);
        break;
      case kZipExtraPkwareUnix:
        field = UnixPair(extra, data, size, TimeFieldKind::ZipPkwareUnix);
        break;
      default:
        break;
    }
    if (field) found.fields.push_back(std::move(*field));
    at = data + size;
  }
  return found;
}

std::optional<TimeField> FindLzhLevel0UnixArea(std::span<const std::uint8_t> header) {
  if (header.size() <= kLzhNameLengthOffset) return std::nullopt;
  const std::size_t area = kLzhNameOffset + header[kLzhNameLengthOffset] + kLzhDataCrcSize;
  if (!le::Fits(header.size(), area, kLzhUnixAreaSize)) return std::nullopt;
  if (header[area] != kLzhUnixAreaId || header[area + 1] != 0) return std::nullopt;
  return TimeField{TimeFieldKind::LzhLevel0Unix,
                   area,
                   {Slot(header, TimeRole::Modification, TimeEncoding::UnixSeconds32, area + kLzhUnixAreaTimeOffset)}};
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

}  // namespace velmor
