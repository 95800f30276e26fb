/*
 * Turns journal headers, records and file times into little-endian bytes and back, and walks a
 * journal's records forwards or from the end. The salt ties a record to its journal: the encoder
 * mixes it into the record's CRC, and JournalReader decodes with the salt of the header it read at
 * construction, so without a good header it yields no records. RecordOffsets finds where the good
 * records start, and VisitBackward takes those offsets to hand the records over in reverse. Bad
 * bytes give an empty result, while a failed read is kept apart in readError_.
 */
#include "write/journal_format.h"

#include <algorithm>
#include <cstring>

#include "core/byte_order.h"
#include "core/crc32.h"

namespace velmor {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {'V', 'E', 'L', 'M', 'O', 'R', 'J', '1'};
// State at 8 and the nanoseconds at 48 are 4-byte fields in 8-byte slots, so bytes 12 to 15 and 52
// to 55 stay zero but still count in the CRC.
constexpr std::size_t kStateOffset = 8;
constexpr std::size_t kSaltOffset = 16;
constexpr std::size_t kDeviceOffset = 24;
constexpr std::size_t kInodeOffset = 32;
constexpr std::size_t kBirthSecondsOffset = 40;
constexpr std::size_t kBirthNanosecondsOffset = 48;
constexpr std::size_t kSizeOffset = 56;
constexpr std::size_t kHeaderCrcOffset = 64;  // over the 64 bytes before it

constexpr std::size_t kKindOffset = 0;
constexpr std::size_t kLengthOffset = 4;
constexpr std::size_t kPositionOffset = 8;

// The CRC of the salt's eight bytes is the starting value for the body's, which saves joining the
// two in one buffer.
std::uint32_t RecordCrc(std::uint64_t salt, std::span<const std::uint8_t> body) {
  std::array<std::uint8_t, 8> saltBytes{};
  le::Store64(saltBytes.data(), salt);
  return Crc32(body, Crc32(saltBytes));
}

// Zero is no kind, so a zero-filled stretch is refused before its length is looked at.
bool KnownKind(std::uint8_t kind) {
  return kind == static_cast<std::uint8_t>(JournalRecordKind::Bytes) ||
         kind == static_cast<std::uint8_t>(JournalRecordKind::Times) ||
         kind == static_cast<std::uint8_t>(JournalRecordKind::Path);
}

}  // namespace

std::array<std::uint8_t, kJournalHeaderSize> EncodeJournalHeader(const JournalHeader& header) {
  std::array<std::uint8_t, kJournalHeaderSize> bytes{};
  std::copy(kSignature.begin(), kSignature.end(), bytes.begin());
  le::Store32(bytes.data() + kStateOffset, static_cast<std::uint32_t>(header.state));
  le::Store64(bytes.data() + kSaltOffset, header.salt);
  le::Store64(bytes.data() + kDeviceOffset, header.file.device);
  le::Store64(bytes.data() + kInodeOffset, header.file.inode);
  le::Store64(bytes.data() + kBirthSecondsOffset, static_cast<std::uint64_t>(header.file.birthSeconds));
  le::Store32(bytes.data() + kBirthNanosecondsOffset, header.file.birthNanoseconds);
  le::Store64(bytes.data() + kSizeOffset, static_cast<std::uint64_t>(header.size));
  // Must come last, as it covers all the fields stored above. It fills bytes 64 to 67; bytes 68 to
  // 71 stay zero and outside the CRC.
  le::Store32(bytes.data() + kHeaderCrcOffset, Crc32(std::span(bytes).first(kHeaderCrcOffset)));
  return bytes;
}

bool HasJournalSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

std::optional<JournalHeader> DecodeJournalHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kJournalHeaderSize || !HasJournalSignature(bytes)) return std::nullopt;
  if (le::Load32(bytes.data() + kHeaderCrcOffset) != Crc32(bytes.first(kHeaderCrcOffset))) return std::nullopt;
  const std::uint32_t state = le::Load32(bytes.data() + kStateOffset);
  // The value is unsigned, so this one test refuses 3 and above, and the cast below yields a named
  // state.
  if (state > static_cast<std::uint32_t>(JournalState::Undo)) return std::nullopt;
  JournalHeader header;
  header.state = static_cast<JournalState>(state);
  header.salt = le::Load64(bytes.data() + kSaltOffset);
  header.file.device = le::Load64(bytes.data() + kDeviceOffset);
  header.file.inode = le::Load64(bytes.data() + kInodeOffset);
  header.file.birthSeconds = static_cast<std::int64_t>(le::Load64(bytes.data() + kBirthSecondsOffset));
  header.file.birthNanoseconds = le::Load32(bytes.data() + kBirthNanosecondsOffset);
  header.size = static_cast<std::int64_t>(le::Load64(bytes.data() + kSizeOffset));
  return header;
}

// Builds the record in place at the end of `out`, so several can be gathered in one buffer. With
// 10 old and 10 new bytes it adds 16 + 20 + 4 = 40 bytes, the CRC covering the first 36. Neither
// input may point into `out`, which can move as it grows.
void AppendJournalRecord(std::vector<std::uint8_t>& out, std::uint64_t salt, JournalRecordKind kind,
                         std::int64_t position, std::span<const std::uint8_t> oldBytes,
                         std::span<const std::uint8_t> newBytes) {
  const std::size_t start = out.size();
  out.resize(start + kJournalRecordFixedSize);
  // Good only until the inserts below, which may reallocate, so the fixed part is filled first.
  // The resize left bytes 1 to 3 zero, as the decoder demands.
  std::uint8_t* fixed = out.data() + start;
  fixed[kKindOffset] = static_cast<std::uint8_t>(kind);
  le::Store32(fixed + kLengthOffset, static_cast<std::uint32_t>(oldBytes.size()));
  le::Store64(fixed + kPositionOffset, static_cast<std::uint64_t>(position));
  out.insert(out.end(), oldBytes.begin(), oldBytes.end());
  out.insert(out.end(), newBytes.begin(), newBytes.end());
  // Taken before room for the check is added, so the span ends with the record's last data byte.
  const std::uint32_t crc = RecordCrc(salt, std::span(out).subspan(start));
  out.resize(out.size() + kJournalRecordCheckSize);
  le::Store32(out.data() + out.size() - kJournalRecordCheckSize, crc);
}

std::array<std::uint8_t, kTimesLength> EncodeFileTimes(const FileTimes& times) {
  std::array<std::uint8_t, kTimesLength> bytes{};
  le::Store64(bytes.data(), static_cast<std::uint64_t>(times.accessSeconds));
  le::Store64(bytes.data() + 8, static_cast<std::uint64_t>(times.accessNanoseconds));
  le::Store64(bytes.data() + 16, static_cast<std::uint64_t>(times.modificationSeconds));
  le::Store64(bytes.data() + 24, static_cast<std::uint64_t>(times.modificationNanoseconds));
  return bytes;
}

// Fewer than 32 bytes give a default FileTimes and no error, so a caller that must tell the two
// apart checks the length first.
FileTimes DecodeFileTimes(std::span<const std::uint8_t> bytes) {
  FileTimes times;
  if (bytes.size() < kTimesLength) return times;
  times.accessSeconds = static_cast<std::int64_t>(le::Load64(bytes.data()));
  times.accessNanoseconds = static_cast<std::int64_t>(le::Load64(bytes.data() + 8));
  times.modificationSeconds = static_cast<std::int64_t>(le::Load64(bytes.data() + 16));
  times.modificationNanoseconds = static_cast<std::int64_t>(le::Load64(bytes.data() + 24));
  return times;
}

// Keeps a reference, so the journal must outlive the reader. The size is taken once here and
// bounds the later reads of records.
JournalReader::JournalReader(ArchiveFile& journal) : journal_(journal) {
  const auto size = journal_.Size();
  if (!size) {
    readError_ = size.error();
    return;
  }
  size_ = *size;
  // Too short for a header is not a read error: header_ stays empty and readError_ unset.
  if (size_ < static_cast<std::int64_t>(kJournalHeaderSize)) return;
  std::array<std::uint8_t, kJournalHeaderSize> bytes{};
  if (const FileStatus read = journal_.ReadAt(0, bytes); !read) {
    readError_ = read.error();
    return;
  }
  header_ = DecodeJournalHeader(bytes);
}

// Checks the kind, the zero bytes and the length before using them, then the CRC over the whole
// body. Bytes after the record are ignored, and `length` is set only on success.
std::optional<JournalRecord> DecodeJournalRecord(std::span<const std::uint8_t> bytes, std::uint64_t salt,
                                                 std::size_t& length) {
  if (bytes.size() < kJournalRecordFixedSize) return std::nullopt;
  if (!KnownKind(bytes[kKindOffset]) || bytes[1] != 0 || bytes[2] != 0 || bytes[3] != 0) return std::nullopt;
  const JournalRecordKind kind = static_cast<JournalRecordKind>(bytes[kKindOffset]);
  const std::uint32_t side = le::Load32(bytes.data() + kLengthOffset);
  if (side > kJournalMaxRecordLength) return std::nullopt;
  // The stored length is that of one side; the kind says whether a second side of equal length
  // follows.
  const std::size_t sides = kind == JournalRecordKind::Path ? 1 : 2;
  // With the length capped at 1 << 20 this is at most 2,097,172, so the sum cannot overflow.
  const std::size_t whole = kJournalRecordFixedSize + sides * side + kJournalRecordCheckSize;
  if (bytes.size() < whole) return std::nullopt;
  const std::span<const std::uint8_t> body = bytes.first(whole - kJournalRecordCheckSize);
  if (le::Load32(bytes.data() + body.size()) != RecordCrc(salt, body)) return std::nullopt;
  JournalRecord record;
  record.kind = kind;
  record.position = static_cast<std::int64_t>(le::Load64(bytes.data() + kPositionOffset));
  const auto* old = bytes.data() + kJournalRecordFixedSize;
  record.oldBytes.assign(old, old + side);
  if (sides == 2) record.newBytes.assign(old + side, old + 2 * side);
  length = whole;
  return record;
}

// Reads twice: the fixed part for the length, then the whole record. `next` is left as it was on
// failure, and an empty result can mean the end, damage or a failed read, which readError() tells
// apart.
std::optional<JournalRecord> JournalReader::ReadAt(std::int64_t offset, std::int64_t& next) {
  if (!header_ || offset < 0 || size_ - offset < static_cast<std::int64_t>(kJournalRecordFixedSize))
    return std::nullopt;
  std::array<std::uint8_t, kJournalRecordFixedSize> fixed{};
  if (const FileStatus read = journal_.ReadAt(offset, fixed); !read) {
    readError_ = read.error();
    return std::nullopt;
  }
  // The length is checked by the decoding below; here it only says how much to read.
  const std::uint64_t side = std::min<std::uint64_t>(le::Load32(fixed.data() + kLengthOffset), kJournalMaxRecordLength);
  // Allows for two sides whatever the kind. A Path record of 30 bytes reads up to 80 but is 50
  // long, so `next` comes from the decoded length instead.
  const std::int64_t most = static_cast<std::int64_t>(kJournalRecordFixedSize + 2 * side + kJournalRecordCheckSize);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(most, size_ - offset)));
  if (const FileStatus read = journal_.ReadAt(offset, bytes); !read) {
    readError_ = read.error();
    return std::nullopt;
  }
  std::size_t length = 0;
  auto record = DecodeJournalRecord(bytes, header_->salt, length);
  if (record) next = offset + static_cast<std::int64_t>(length);
  return record;
}

// Decodes each record in turn but keeps just its offset: a 40-byte record at 72 puts the next one
// at 112. A failed read also ends the list early, so check readError() before taking it as
// complete.
std::vector<std::int64_t> JournalReader::RecordOffsets() {
  std::vector<std::int64_t> offsets;
  std::int64_t offset = static_cast<std::int64_t>(kJournalHeaderSize);
  std::int64_t next = 0;
  while (ReadAt(offset, next)) {
    offsets.push_back(offset);
    offset = next;
  }
  return offsets;
}

bool JournalReader::VisitBackward(std::span<const std::int64_t> offsets,
                                  const std::function<bool(const JournalRecord&)>& visit) {
  constexpr std::int64_t kBlock = 1 << 20;
  if (offsets.empty()) return true;
  std::int64_t finalEnd = 0;
  // The offsets give only starts, so the last record is decoded once here to learn its end.
  // Success also proves that header_ is set for the loop below.
  if (!ReadAt(offsets.back(), finalEnd)) return false;
  std::vector<std::uint8_t> block;
  std::size_t last = offsets.size();  // one past the last record not yet visited
  while (last > 0) {
    // A record ends where the next begins, which is why the offsets must have no gaps. With starts
    // 72, 400072 and 900072 and the end at 1500072, the first block holds the last record alone,
    // as two would take 1,100,000 bytes; the second holds the other two in 900,000.
    const std::int64_t end = last < offsets.size() ? offsets[last] : finalEnd;
    // As many whole records as fit a block, at least one.
    std::size_t first = last - 1;
    while (first > 0 && end - offsets[first - 1] <= kBlock) --first;
    block.resize(static_cast<std::size_t>(end - offsets[first]));
    if (const FileStatus read = journal_.ReadAt(offsets[first], block); !read) {
      readError_ = read.error();
      return false;
    }
    // Tests before it decrements, so the unsigned index is sound even when `first` is 0.
    for (std::size_t i = last; i-- > first;) {
      std::size_t length = 0;
      const auto record = DecodeJournalRecord(
          std::span(block).subspan(static_cast<std::size_t>(offsets[i] - offsets[first])), header_->salt, length);
      if (!record) return false;
      // A stop asked for by the visitor counts as success, the same as reaching the first record.
      if (!visit(*record)) return true;
    }
    last = first;
  }
  return true;
}

}  // namespace velmor
