#include "core/zip_central_directory.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "core/byte_order.h"
#include "core/zip64_fields.h"
#include "core/zip_enclosing_entry.h"
#include "core/zip_header.h"

namespace velmor {

namespace {

constexpr std::array<std::uint8_t, 4> kEndRecordSignature{0x50, 0x4B, 0x05, 0x06};
constexpr std::size_t kEndDiskOffset = 4;
constexpr std::size_t kEndDirectoryDiskOffset = 6;
constexpr std::size_t kEndEntriesOnDiskOffset = 8;
constexpr std::size_t kEndEntriesOffset = 10;
constexpr std::size_t kEndDirectorySizeOffset = 12;
constexpr std::size_t kEndDirectoryOffsetOffset = 16;

constexpr std::array<std::uint8_t, 4> kLocatorSignature{0x50, 0x4B, 0x06, 0x07};
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kLocatorDiskOffset = 4;
constexpr std::size_t kLocatorRecordOffset = 8;
constexpr std::size_t kLocatorDisksOffset = 16;

constexpr std::array<std::uint8_t, 4> kZip64EndSignature{0x50, 0x4B, 0x06, 0x06};
constexpr std::size_t kZip64EndSize = 56;  // without extensible data
constexpr std::size_t kZip64EndRestSizeOffset = 4;
constexpr std::size_t kZip64EndDiskOffset = 16;
constexpr std::size_t kZip64EndDirectoryDiskOffset = 20;
constexpr std::size_t kZip64EndEntriesOnDiskOffset = 24;
constexpr std::size_t kZip64EndEntriesOffset = 32;
constexpr std::size_t kZip64EndDirectorySizeOffset = 40;
constexpr std::size_t kZip64EndDirectoryOffsetOffset = 48;
// The size field counts the record from after itself.
constexpr std::uint64_t kZip64EndRestSize = kZip64EndSize - 12;

constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// What an end record (classic or ZIP64) says of the directory.
struct DirectoryClaim {
  std::uint64_t disk = 0;
  std::uint64_t directoryDisk = 0;
  std::uint64_t entriesOnDisk = 0;
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::int64_t limit = 0;  // the record right after the directory: nothing of it lies past there
};

bool HasSignature(const ZipByteReader& read, std::int64_t at, const std::array<std::uint8_t, 4>& expected) {
  std::array<std::uint8_t, 4> signature{};
  return at >= 0 && read(at, signature) == signature.size() && signature == expected;
}

// The consecutive central records from `start` on that end by `limit`: how many, and where
// the last one ends. Used only where two readings of an end record compete.
struct RecordRun {
  std::uint64_t count = 0;
  std::int64_t end = 0;
};

RecordRun ReadRecordRun(const ZipByteReader& read, std::int64_t start, std::int64_t limit) {
  RecordRun run{0, start};
  std::array<std::uint8_t, kZipCentralHeaderSize> record{};
  while (limit - run.end >= static_cast<std::int64_t>(kZipCentralHeaderSize)) {
    if (read(run.end, record) != record.size() ||
        !std::equal(kCentralHeaderSignature.begin(), kCentralHeaderSignature.end(), record.begin())) {
      break;
    }
    const std::int64_t next = run.end + static_cast<std::int64_t>(kZipCentralHeaderSize) +
                              le::Load16(record.data() + kCentralNameLengthOffset) +
                              le::Load16(record.data() + kCentralExtraLengthOffset) +
                              le::Load16(record.data() + kCentralCommentLengthOffset);
    if (next > limit) break;
    run.end = next;
    ++run.count;
  }
  return run;
}

// The directory the claim describes, when it checks out.
std::optional<ZipCentralDirectory> CheckClaim(const DirectoryClaim& claim, std::int64_t endRecord,
                                              std::int64_t fileSize, const ZipByteReader& read) {
  if (claim.disk != 0 || claim.directoryDisk != 0 || claim.entriesOnDisk != claim.entries) return std::nullopt;
  const auto limit = static_cast<std::uint64_t>(claim.limit);
  if (claim.size > limit || claim.offset > limit) return std::nullopt;
  const auto size = static_cast<std::int64_t>(claim.size);
  const auto offset = static_cast<std::int64_t>(claim.offset);
  if (size == 0) {
    if (claim.entries != 0) return std::nullopt;
    return ZipCentralDirectory{offset, offset, endRecord, 0};
  }
  if (claim.entries == 0 || size < static_cast<std::int64_t>(kZipCentralHeaderSize)) return std::nullopt;
  // A prefix the offsets do not count shows as a directory that ends before the next record.
  const std::int64_t shift = claim.limit - size - offset;
  if (shift < 0) return std::nullopt;
  const bool atOffset = HasSignature(read, offset, kCentralHeaderSignature);
  if (shift > 0) {
    // A directory size that falls short asks for a shift too: records that run from the stored
    // offset right up to the next record are the directory (as Go's reader takes them), unless
    // they are fewer than the end record counts and the shifted place holds a directory.
    const RecordRun run = atOffset ? ReadRecordRun(read, offset, claim.limit) : RecordRun{};
    const bool wholeAtOffset = run.count > 0 && run.end == claim.limit;
    const bool shifted = HasSignature(read, offset + shift, kCentralHeaderSignature);
    if (wholeAtOffset && (run.count == claim.entries || !shifted)) {
      return ZipCentralDirectory{offset, claim.limit, endRecord, 0};
    }
    if (shifted) {
      // The end record of an archive stored as the last entry of one that lost its own.
      if (LiesInsideEntryInFront(fileSize, shift, offset + shift,
                                 endRecord + static_cast<std::int64_t>(kZipEndRecordSize), read)) {
        return std::nullopt;
      }
      return ZipCentralDirectory{offset + shift, claim.limit, endRecord, shift};
    }
  }
  if (atOffset) return ZipCentralDirectory{offset, offset + size, endRecord, 0};
  return std::nullopt;
}

DirectoryClaim ClassicClaim(const std::uint8_t* record, std::int64_t position) {
  DirectoryClaim claim;
  claim.disk = le::Load16(record + kEndDiskOffset);
  claim.directoryDisk = le::Load16(record + kEndDirectoryDiskOffset);
  claim.entriesOnDisk = le::Load16(record + kEndEntriesOnDiskOffset);
  claim.entries = le::Load16(record + kEndEntriesOffset);
  claim.size = le::Load32(record + kEndDirectorySizeOffset);
  claim.offset = le::Load32(record + kEndDirectoryOffsetOffset);
  claim.limit = position;
  return claim;
}

// The claim of the ZIP64 end record at `at`, which must end at or before `locator`; `exact`
// asks for one without extensible data that ends right at it.
std::optional<DirectoryClaim> Zip64Claim(std::int64_t at, std::int64_t locator, bool exact, const ZipByteReader& read) {
  if (at < 0 || at > locator - static_cast<std::int64_t>(kZip64EndSize)) return std::nullopt;
  std::array<std::uint8_t, kZip64EndSize> record{};
  if (read(at, record) != record.size() ||
      !std::equal(kZip64EndSignature.begin(), kZip64EndSignature.end(), record.begin())) {
    return std::nullopt;
  }
  const std::uint64_t rest = le::Load64(record.data() + kZip64EndRestSizeOffset);
  const auto room = static_cast<std::uint64_t>(locator - at) - (kZip64EndSize - kZip64EndRestSize);
  if (rest < kZip64EndRestSize || rest > room || (exact && rest != kZip64EndRestSize)) return std::nullopt;
  DirectoryClaim claim;
  claim.disk = le::Load32(record.data() + kZip64EndDiskOffset);
  claim.directoryDisk = le::Load32(record.data() + kZip64EndDirectoryDiskOffset);
  claim.entriesOnDisk = le::Load64(record.data() + kZip64EndEntriesOnDiskOffset);
  claim.entries = le::Load64(record.data() + kZip64EndEntriesOffset);
  claim.size = le::Load64(record.data() + kZip64EndDirectorySizeOffset);
  claim.offset = le::Load64(record.data() + kZip64EndDirectoryOffsetOffset);
  claim.limit = at;
  return claim;
}

// The claim of the ZIP64 end record, when a locator stands right before the end record at
// `position` and the record it leads to checks out.
std::optional<DirectoryClaim> FindZip64Claim(std::int64_t position, const ZipByteReader& read) {
  const std::int64_t locator = position - static_cast<std::int64_t>(kLocatorSize);
  if (locator < 0) return std::nullopt;
  std::array<std::uint8_t, kLocatorSize> bytes{};
  if (read(locator, bytes) != bytes.size() ||
      !std::equal(kLocatorSignature.begin(), kLocatorSignature.end(), bytes.begin())) {
    return std::nullopt;
  }
  if (le::Load32(bytes.data() + kLocatorDiskOffset) != 0 || le::Load32(bytes.data() + kLocatorDisksOffset) > 1) {
    return std::nullopt;
  }
  // Where the locator says; in a prefixed archive that offset is short by the prefix, and the
  // record is the one that ends at the locator.
  const std::uint64_t stored = le::Load64(bytes.data() + kLocatorRecordOffset);
  const std::int64_t adjoining = locator - static_cast<std::int64_t>(kZip64EndSize);
  std::optional<DirectoryClaim> claim;
  if (stored <= kMaxOffset) claim = Zip64Claim(static_cast<std::int64_t>(stored), locator, false, read);
  if (!claim && static_cast<std::uint64_t>(adjoining) != stored) claim = Zip64Claim(adjoining, locator, true, read);
  return claim;
}

// The classic claim with a ZIP64 value wherever its own field holds the all-ones marker, as
// unzip and 7-Zip read them: a classic field with a real value is that value, whatever the
// ZIP64 record says. The directory then ends before the ZIP64 end record.
DirectoryClaim MergeZip64(DirectoryClaim classic, const DirectoryClaim& zip64) {
  auto take = [](std::uint64_t& field, std::uint64_t marker, std::uint64_t value) {
    if (field == marker) field = value;
  };
  take(classic.disk, kZip64Marker16, zip64.disk);
  take(classic.directoryDisk, kZip64Marker16, zip64.directoryDisk);
  take(classic.entriesOnDisk, kZip64Marker16, zip64.entriesOnDisk);
  take(classic.entries, kZip64Marker16, zip64.entries);
  take(classic.size, kZip64Marker32, zip64.size);
  take(classic.offset, kZip64Marker32, zip64.offset);
  classic.limit = zip64.limit;
  return classic;
}

// The directory an end record at `position` describes, when it checks out.
std::optional<ZipCentralDirectory> CheckEndRecord(const std::uint8_t* record, std::int64_t position,
                                                  std::int64_t fileSize, const ZipByteReader& read) {
  const DirectoryClaim classic = ClassicClaim(record, position);
  if (const auto zip64 = FindZip64Claim(position, read)) {
    if (auto directory = CheckClaim(MergeZip64(classic, *zip64), position, fileSize, read)) return directory;
  }
  // Without ZIP64 records all ones is a value (Python writes 65535 entries so): one that
  // stands for a marker names no directory that checks out.
  return CheckClaim(classic, position, fileSize, read);
}

}  // namespace

std::optional<ZipCentralDirectory> FindZipCentralDirectory(std::int64_t fileSize, const ZipByteReader& read) {
  const auto recordSize = static_cast<std::int64_t>(kZipEndRecordSize);
  if (fileSize < recordSize) return std::nullopt;
  const std::int64_t tailStart =
      std::max<std::int64_t>(0, fileSize - recordSize - static_cast<std::int64_t>(kZipMaxCommentLength));
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(fileSize - tailStart));
  tail.resize(read(tailStart, tail));
  if (tail.size() < kZipEndRecordSize) return std::nullopt;
  // The ZIP64 locator and end record usually lie in the tail already read.
  const ZipByteReader readTail = [&](std::int64_t offset, std::span<std::uint8_t> out) -> std::size_t {
    if (offset >= tailStart &&
        offset - tailStart + static_cast<std::int64_t>(out.size()) <= static_cast<std::int64_t>(tail.size())) {
      std::copy_n(tail.begin() + (offset - tailStart), out.size(), out.begin());
      return out.size();
    }
    return read(offset, out);
  };
  // Last first: a comment or an appended archive may hold an older end record.
  for (std::size_t at = tail.size() - kZipEndRecordSize + 1; at-- > 0;) {
    if (!std::equal(kEndRecordSignature.begin(), kEndRecordSignature.end(),
                    tail.begin() + static_cast<std::ptrdiff_t>(at))) {
      continue;
    }
    if (auto directory =
            CheckEndRecord(tail.data() + at, tailStart + static_cast<std::int64_t>(at), fileSize, readTail)) {
      return directory;
    }
  }
  return std::nullopt;
}

}  // namespace velmor
