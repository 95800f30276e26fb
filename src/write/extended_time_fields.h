#pragma once
// Time values that extractors prefer to the DOS time: the ZIP extra-field records (UT,
// NTFS, UX and PKWARE Unix) and the Unix area of LZH level-0 headers. Finding them is kept
// apart from writing them, so that a listing can show what an extractor will apply.
//
// The rules follow the readers (Info-ZIP unzip, 7-Zip, libarchive, lhasa): they walk the
// records in order, take every value that lies whole inside its record, and stop at a record
// that runs past the end of the extra field. A field that still holds a time the writer does
// not store (damaged, or of a kind it does not write) is found too, marked as left alone, so
// that the entry is not reported as fully changed.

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
  LzhLevel0Unix,         // the "U" area (or OS-9/68k's "K" area) after a level-0 header's data CRC
  LzhWindowsTimes,       // extended header 0x41 (levels 1, 2)
  LzhUnixTime,           // extended header 0x54 (levels 1, 2)
  // Kinds that hold times the writer does not write; found only to be reported.
  ZipOpenVms,            // 0x000C, PKWARE and Info-ZIP OpenVMS attributes (dates among them)
  ZipInfoZipVms,         // 0x4D49 "IM", Info-ZIP's older OpenVMS blocks (XABDAT, XABRDT)
  ZipMacintoshOld,       // 0x07C8, Info-ZIP Macintosh: creation and modification dates
  ZipMacintosh,          // 0x334D "M3", Info-ZIP Macintosh: creation, modification, backup
  ZipSmartZipMacintosh,  // 0x4D63, SmartZIP Macintosh: creation and modification dates
  LzhOs2Attributes,      // extended header 0x7F of 16 bytes: creation and access time
  LzhUnixAttributes,     // extended header 0xFF of 20 bytes: creation and access time
};

// The name listings and messages use: "UT", "NTFS", "0x41"...
const char* TimeFieldKindName(TimeFieldKind kind);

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

// Why a field keeps a time of its own after a change.
enum class LeftAloneReason {
  PastExtraField,  // the record runs past the end of the extra field: readers stop before it
  TooShort,        // the record (or NTFS attribute) is cut inside a time it announces
  NtfsTimesSize,   // an NTFS attribute 1 whose size is not the 24 bytes of three times
  KindNotWritten,  // a kind that holds times the writer does not write
};

struct TimeField {
  TimeFieldKind kind = TimeFieldKind::ZipExtendedTimestamp;
  std::size_t offset = 0;  // of the record (its id) within the bytes that were searched
  // Every value that lies whole inside the record: what readers take and the writer stores,
  // in a left-alone field too.
  std::vector<TimeValueSlot> values;
  std::optional<LeftAloneReason> leftAlone;
  std::vector<TimeRole> unreadable;  // of a left-alone field: announced, but not there whole
};

enum class ZipRecordKind { Local, Central };

struct ExtraFieldTimes {
  ZipRecordKind record = ZipRecordKind::Local;
  // False when a record runs past the extra field's length. The fields before it are found
  // as usual, that record too when its id is a time kind (left alone), nothing after it.
  bool wellFormed = true;
  std::vector<TimeField> fields;
};

// Walks an extra field as {id, size, data} records strictly inside its length (1 to 3 bytes
// left at the end are padding). UT: the values its flags name, in flag order, as long as
// four bytes remain, in the local and the central copy alike (Info-ZIP's central copy holds
// the modification time only). NTFS: attribute 1 of 24 bytes. UX and PKWARE Unix: the first
// eight bytes.
ExtraFieldTimes FindZipExtraTimeFields(std::span<const std::uint8_t> extra, ZipRecordKind where);

// The same into `found`, whose fields are filled in place of those found before: a listing
// finds the fields of entry after entry without allocating for each.
void FindZipExtraTimeFieldsInto(std::span<const std::uint8_t> extra, ZipRecordKind where, ExtraFieldTimes& found);

// The Unix area of a level-0 header image (exactly H + 2 bytes), 12 bytes after the name
// and the data CRC: "U", a version byte, the Unix modification time, mode, uid and gid. As
// lhasa reads it ("U" or OS-9/68k's "K", version 0, 12 bytes or more) or libarchive ("U",
// exactly 12 bytes).
std::optional<TimeField> FindLzhLevel0UnixArea(std::span<const std::uint8_t> header);

// The kind of a level-1 or level-2 extended header that holds times the writer leaves as they
// are (as libarchive reads them: 0x7F of 16 and 0xFF of 20 data bytes), or nullopt.
std::optional<TimeFieldKind> LzhUnwrittenTimeKind(std::uint8_t type, std::size_t dataSize);

// Whether any of the fields holds a 32-bit Unix value.
bool HasUnixSeconds(const std::vector<TimeField>& fields);

// Stores the picked instant in every slot of the fields, inside `bytes` (the same bytes
// that were searched, or a copy of them).
void StoreTimeFields(std::span<std::uint8_t> bytes, const std::vector<TimeField>& fields, std::uint32_t unixSeconds,
                     std::uint64_t fileTime);

// A time field a change leaves as it is: the entry is then reported as not fully changed.
struct LeftAloneTimeField {
  TimeFieldKind kind = TimeFieldKind::ZipExtendedTimestamp;
  std::optional<ZipRecordKind> record;  // ZIP: the record whose extra field holds it
  LeftAloneReason reason = LeftAloneReason::KindNotWritten;
};

// The left-alone fields among `fields`, appended to `into`.
void AppendLeftAlone(std::vector<LeftAloneTimeField>& into, const std::vector<TimeField>& fields,
                     std::optional<ZipRecordKind> record);

}  // namespace velmor
