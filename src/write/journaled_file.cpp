/*
 * Turns each write into a journal record holding the old and the new bytes, appends it, and only
 * then passes the write to the wrapped file. WriteAt journals one write by itself, while Prepare
 * journals a whole batch ahead so that WriteEach can go straight to the file until EndPrepared.
 * The record builders share the buffers records_ and oldBytes_, so calls must not overlap.
 */
#include "write/journaled_file.h"

#include <algorithm>

namespace velmor {

FileStatus JournaledFile::Seek(std::int64_t position) {
  if (FileStatus sought = file_.Seek(position); !sought) return sought;
  position_ = position;
  return Done{};
}

// Reads at position_ and not at the wrapped file's own position, which WriteAt and ReadAt calls
// may have moved. A failed read leaves position_ where it was.
FileStatus JournaledFile::Read(std::span<std::uint8_t> into) {
  const FileStatus read = file_.ReadAt(position_, into);
  if (read) position_ += static_cast<std::int64_t>(into.size());
  return read;
}

FileStatus JournaledFile::Write(std::span<const std::uint8_t> bytes) {
  const FileStatus written = WriteAt(position_, bytes);
  if (written) position_ += static_cast<std::int64_t>(bytes.size());
  return written;
}

FileStatus JournaledFile::ReadAt(std::int64_t position, std::span<std::uint8_t> into) {
  return file_.ReadAt(position, into);
}

FileStatus JournaledFile::WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) {
  if (!journal_) return file_.WriteAt(position, bytes);
  oldBytes_.resize(bytes.size());
  // When the old bytes cannot be read, nothing is journaled or written, since a rollback would
  // have nothing to put back.
  if (FileStatus read = file_.ReadAt(position, oldBytes_); !read) return read;
  // A write that changes nothing needs no journal: above all the putting back of bytes whose
  // write never happened because the journal could not take it.
  if (std::equal(bytes.begin(), bytes.end(), oldBytes_.begin())) return Done{};
  records_.clear();
  AppendJournalRecord(records_, journal_->salt(), JournalRecordKind::Bytes, position, oldBytes_, bytes);
  // The append must come first: a crash after an unjournaled write would leave changed bytes that
  // no record can restore.
  if (FileStatus journaled = journal_->Append(records_); !journaled) return journaled;
  return file_.WriteAt(position, bytes);
}

FileStatus JournaledFile::Prepare(std::span<const PositionedWrite> writes) {
  if (FileStatus journaled = Journal(writes); !journaled) return journaled;
  // Stays false without a journal; WriteEach then calls Journal, which returns at once. WriteAt
  // does not look at this flag and journals its write even within a prepared batch.
  prepared_ = journal_ != nullptr;
  return Done{};
}

std::vector<FileStatus> JournaledFile::WriteEach(std::span<const PositionedWrite> writes) {
  if (prepared_) return file_.WriteEach(writes);
  if (FileStatus journaled = Journal(writes); !journaled) {
    // The caller gets one status for each write: if the journal refuses a batch of three, the same
    // failure comes back three times and the file is untouched.
    return std::vector<FileStatus>(writes.size(), journaled);
  }
  return file_.WriteEach(writes);
}

FileStatus JournaledFile::SetTimes(const FileTimes& times) {
  if (journal_) {
    const auto old = file_.Times();
    if (!old) return Failure{old.error()};
    records_.clear();
    // The position is 0 because the times are not bytes at a place in the archive.
    AppendJournalRecord(records_, journal_->salt(), JournalRecordKind::Times, 0, EncodeFileTimes(*old),
                        EncodeFileTimes(times));
    if (FileStatus journaled = journal_->Append(records_); !journaled) return journaled;
  }
  return file_.SetTimes(times);
}

FileStatus JournaledFile::Journal(std::span<const PositionedWrite> writes) {
  if (!journal_ || writes.empty()) return Done{};
  records_.clear();
  for (const PositionedWrite& write : writes) {
    // The bytes as they are now, whatever the writer believes they are: they are what a
    // rollback must put back.
    oldBytes_.resize(write.bytes.size());
    // All old bytes are read before the first write of the batch, so overlapping writes each
    // record the bytes from before the batch. A failed read returns before the append, dropping
    // the records already built.
    if (FileStatus read = file_.ReadAt(write.position, oldBytes_); !read) return read;
    AppendJournalRecord(records_, journal_->salt(), JournalRecordKind::Bytes, write.position, oldBytes_, write.bytes);
  }
  return journal_->Append(records_);
}

}  // namespace velmor
