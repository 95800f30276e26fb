#pragma once
// The bytes of a rollback journal and of an undo record, which share them.
//
//   header   72 bytes: "VELMORJ1", state, salt, the archive's identity and size, CRC-32
//   records  one after another to the end of the file:
//              kind (1 byte), 3 zero bytes, length n (4), position (8),
//              the n old bytes, the n new bytes, CRC-32 of the salt and all before it (4)
//
// A record whose CRC fails ends the journal: it was being written when the process stopped,
// and its archive write had not begun (the journal is synced before the archive is written).
// The salt is fresh for every journal, so bytes left from an older file never pass as a record.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/file_identity.h"
#include "write/archive_file.h"

namespace velmor {

inline constexpr std::size_t kJournalHeaderSize = 72;
inline constexpr std::size_t kJournalRecordFixedSize = 16;  // before the old bytes
inline constexpr std::size_t kJournalRecordCheckSize = 4;
// No header or time field run of the formats comes near this; a longer length is damage.
inline constexpr std::uint32_t kJournalMaxRecordLength = 1u << 20;

enum class JournalState : std::uint32_t {
  Writing = 0,  // records not yet synced: the archive has not been written
  Hot = 1,      // synced: the archive may have been written
  Undo = 2,     // a finished change kept to be undone
};

struct JournalHeader {
  JournalState state = JournalState::Writing;
  std::uint64_t salt = 0;
  FileIdentity file;
  std::int64_t size = 0;  // the archive's length, which no change alters
};

enum class JournalRecordKind : std::uint8_t {
  Bytes = 1,  // old and new bytes at a position of the archive
  Times = 2,  // old and new access and modification times (kTimesLength bytes each)
  Path = 3,   // undo records only: the archive's absolute path in the old bytes, no new ones
};

inline constexpr std::uint32_t kTimesLength = 32;

struct JournalRecord {
  JournalRecordKind kind = JournalRecordKind::Bytes;
  std::int64_t position = 0;
  std::vector<std::uint8_t> oldBytes;
  std::vector<std::uint8_t> newBytes;
};

std::array<std::uint8_t, kJournalHeaderSize> EncodeJournalHeader(const JournalHeader& header);
// Nothing when the bytes are not a whole header of ours with a good CRC.
std::optional<JournalHeader> DecodeJournalHeader(std::span<const std::uint8_t> bytes);
// True when the bytes begin with the journal's signature.
bool HasJournalSignature(std::span<const std::uint8_t> bytes);

// Appends one record to `out`. `newBytes` is empty or as long as `oldBytes`.
void AppendJournalRecord(std::vector<std::uint8_t>& out, std::uint64_t salt, JournalRecordKind kind,
                         std::int64_t position, std::span<const std::uint8_t> oldBytes,
                         std::span<const std::uint8_t> newBytes);

// The record at the start of `bytes` and its whole length; nothing when the bytes hold no
// whole record with a good CRC under this salt.
std::optional<JournalRecord> DecodeJournalRecord(std::span<const std::uint8_t> bytes, std::uint64_t salt,
                                                 std::size_t& length);

std::array<std::uint8_t, kTimesLength> EncodeFileTimes(const FileTimes& times);
FileTimes DecodeFileTimes(std::span<const std::uint8_t> bytes);

// Reads a journal's records in order, one at a time, so that a large one is never held whole.
class JournalReader {
 public:
  // Reads and checks the header; `header()` is empty when it is not a good one.
  explicit JournalReader(ArchiveFile& journal);

  const std::optional<JournalHeader>& header() const { return header_; }
  // The record at `offset` (of the file); nothing at the end or at the first damaged record.
  // `next` receives the offset of the record after it.
  std::optional<JournalRecord> ReadAt(std::int64_t offset, std::int64_t& next);
  // The offsets of the good records, in order.
  std::vector<std::int64_t> RecordOffsets();
  // Visits the good records at `offsets`, which follow one another, last first, reading the
  // journal in large blocks from its end rather than a record at a time; stops when `visit`
  // returns false. False when a read failed or a record no longer decodes.
  bool VisitBackward(std::span<const std::int64_t> offsets, const std::function<bool(const JournalRecord&)>& visit);
  // Set when a read of the journal failed (not when it ended).
  const std::optional<FileFailure>& readError() const { return readError_; }

 private:
  ArchiveFile& journal_;
  std::int64_t size_ = 0;
  std::optional<JournalHeader> header_;
  std::optional<FileFailure> readError_;
};

}  // namespace velmor
