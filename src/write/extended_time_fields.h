#pragma once
// Time values that extractors prefer to the DOS time: the ZIP extra-field records (UT,
// NTFS, UX and PKWARE Unix) and the Unix area of LZH level-0 headers. Finding them is kept
// apart from writing them, so that a listing can show what an extractor will apply.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmor {

inline constexpr std::uint16_t kZipExtraExtendedTimestamp = 0x5455;  // "UT"
inline constexpr std::uint16_t kZipExtraNtfs = 0x000A;
inline constexpr std::uint16_t kZipExtraInfoZipUnix = 0x5855;  // "UX", the older Info-ZIP field
inline constexpr std::uint16_t kZipExtraPkwareUnix = 0x000D;

enum class TimeFieldKind {
  ZipExtendedTimestamp,  // 0x5455
  ZipNtfs,               // 0x000A, attribute 0x0001
  ZipInfoZipUnix,        // 0x5855
  ZipPkwareUnix,         // 0x000D
  LzhLevel0Unix,         // the "U" area after a level-0 header's data CRC
  LzhWindowsTimes,       // extended header 0x41 (levels 1, 2)
  LzhUnixTime,           // extended header 0x54 (levels 1, 2)
};

enum class TimeRole { Modification, Access, Creation };
enum class TimeEncoding {
  UnixSeconds32,  // unsigned seconds since 1970-01-01 UTC
  FileTime64,     // 100 ns since 1601-01-01 UTC
};

struct TimeValueSlot {
  TimeRole role = TimeRole::Modification;
  TimeEncoding encoding = TimeEncoding::UnixSeconds32;
  std::size_t offset = 0;  // within the bytes that were searched
  std::uint64_t stored = 0;
};

struct TimeField {
  TimeFieldKind kind = TimeFieldKind::ZipExtendedTimestamp;
  std::size_t offset = 0;  // of the record (its id) within the bytes that were searched
  std::vector<TimeValueSlot> values;
};

enum class ZipRecordKind { Local, Central };

struct ExtraFieldTimes {
  // False when a record runs past the extra field's length: then nothing in it is trusted
  // and `fields` is empty.
  bool wellFormed = true;
  std::vector<TimeField> fields;
};

// Walks an extra field as {id, size, data} records strictly inside its length. A record
// whose size does not cover the values its flags or tag promise is passed over. The central
// copy of UT holds at most the values its size leaves room for (Info-ZIP stores only the
// modification time there); the local copy must hold every value its flags name.
ExtraFieldTimes FindZipExtraTimeFields(std::span<const std::uint8_t> extra, ZipRecordKind where);

// The Unix area of a level-0 header image (exactly H + 2 bytes): "U", a zero byte, the Unix
// modification time, mode, uid and gid, 12 bytes after the name and the data CRC.
std::optional<TimeField> FindLzhLevel0UnixArea(std::span<const std::uint8_t> header);

// Whether any of the fields holds a 32-bit Unix value.
bool HasUnixSeconds(const std::vector<TimeField>& fields);

// Stores the picked instant in every slot of the fields, inside `bytes` (the same bytes
// that were searched, or a copy of them).
void StoreTimeFields(std::span<std::uint8_t> bytes, const std::vector<TimeField>& fields, std::uint32_t unixSeconds,
                     std::uint64_t fileTime);

}  // namespace velmor
