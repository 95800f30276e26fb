#pragma once
// Which bytes of an archive a time change may touch, and which bytes each header occupies,
// worked out from the file's bytes by the fuzz checks themselves: a second reading of the
// formats, written apart from the writer's and after the extractors' own readers, so that a
// writer fault shows as a byte changed outside these sets, or as a value left unwritten.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace velmor::fuzz {

using ByteRange = std::pair<std::int64_t, std::int64_t>;  // [first, end)

// ZIP: a local-header offset of all ones is read from the ZIP64 extra field; `prefixShift` is
// added to it (what a prefixed archive's offsets leave out, as its end record shows) unless no
// local header is there.

// The bytes of the entry whose header starts at `headerPos`: a ZIP central record ("PK\1\2")
// with its local header, or an LZH header with its extended headers. Clipped to the file.
std::vector<ByteRange> EntryFootprint(std::span<const std::uint8_t> bytes, std::int64_t headerPos,
                                      std::int64_t prefixShift = 0);

// A ZIP entry from its local header to the end of its data (the compressed size of its
// central record), without a data descriptor: no change may write a local header that lies
// inside another entry's.
ByteRange ZipEntryDataSpan(std::span<const std::uint8_t> bytes, std::int64_t headerPos, std::int64_t prefixShift = 0);

// A header that runs past the end of the file: a ZIP central record or local header whose
// name or extra field does, an LZH header (with its level-1 extended headers) that does. The
// scanner reads the missing bytes of a ZIP record as zero and lists the entry when they pass
// its checks (an LZH header that runs past the end is not listed); the writer will not write
// past the end.
bool HeaderRunsPastEnd(std::span<const std::uint8_t> bytes, std::int64_t headerPos, std::int64_t prefixShift = 0);

// A time value an extractor reads from the entry: where it stands and what it holds.
enum class TimeHolds { Dos, Unix32, FileTime64 };
struct TimeValueAt {
  std::int64_t offset = 0;
  TimeHolds holds = TimeHolds::Dos;
};

// The entry's time values as the extractors read them (unzip, 7-Zip, libarchive, lhasa), which
// a change must store: the DOS times of both ZIP records; unless dosOnly, the UT values its
// flags name while four bytes of the record remain, NTFS attribute 1 when it has 24 bytes, the
// first eight bytes of UX and PKWARE Unix, in the records before one that runs past its extra
// field. LZH: the time at 15, the three FILETIMEs of 0x41, the time of 0x54 and (unless
// dosOnly) the level-0 Unix area's time where lhasa or libarchive read it.
// `keepsTimeOfItsOwn`: the entry also holds a time the writer does not store (a record cut
// inside a time, UX or PKWARE Unix under eight bytes, an NTFS attribute 1 of another size, a
// time record past the extra field, an OpenVMS or Macintosh record, an LZH 0x7F of 16 or 0xFF
// of 20 data bytes): a change must then report it.
struct EntryTimeValues {
  std::vector<TimeValueAt> values;
  bool keepsTimeOfItsOwn = false;
};
EntryTimeValues ExtractorTimeValues(std::span<const std::uint8_t> bytes, std::int64_t headerPos, bool dosOnly,
                                    std::int64_t prefixShift = 0);

// One flag per byte of the file: true where the change of that entry may write. The bytes of
// ExtractorTimeValues, and for LZH the checksum at 1 (levels 0, 1) and the CRC in 0x00
// extended headers.
std::vector<bool> RewritableBytes(std::span<const std::uint8_t> bytes, std::int64_t headerPos, bool dosOnly,
                                  std::int64_t prefixShift = 0);

}  // namespace velmor::fuzz
