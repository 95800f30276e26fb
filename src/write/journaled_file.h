#pragma once
// The archive as the writer sees it during a change: reads pass through, and every write
// (and every change of the file's own times) is first appended to the rollback journal with
// the bytes it replaces, and the journal synced, before it reaches the archive. A batch of
// writes costs one journal append and one sync.

#include <vector>

#include "write/archive_file.h"
#include "write/rollback_journal.h"

namespace velmor {

class JournaledFile final : public ArchiveFile {
 public:
  // Both must outlive this object. Without a journal the writes go straight through: a change
  // the user asked to make without one.
  JournaledFile(ArchiveFile& file, RollbackJournal* journal) : file_(file), journal_(journal) {}
  void Attach(RollbackJournal* journal) { journal_ = journal; }

  FileStatus Seek(std::int64_t position) override;
  FileStatus Read(std::span<std::uint8_t> into) override;
  FileStatus Write(std::span<const std::uint8_t> bytes) override;
  FileStatus Flush() override { return file_.Flush(); }
  Result<std::int64_t, FileFailure> Size() override { return file_.Size(); }
  std::optional<FileIdentity> Identity() const override { return file_.Identity(); }
  Result<FileTimes, FileFailure> Times() override { return file_.Times(); }
  FileStatus SetTimes(const FileTimes& times) override;
  FileStatus ReadAt(std::int64_t position, std::span<std::uint8_t> into) override;
  FileStatus WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) override;
  std::vector<FileStatus> WriteEach(std::span<const PositionedWrite> writes) override;
  // Journals all the writes of a batch with one sync; the writes until EndPrepared are taken
  // to be among them.
  FileStatus Prepare(std::span<const PositionedWrite> writes) override;
  void EndPrepared() override { prepared_ = false; }

 private:
  // Journals the writes; on failure, why none of them may be made.
  FileStatus Journal(std::span<const PositionedWrite> writes);

  ArchiveFile& file_;
  RollbackJournal* journal_;
  std::int64_t position_ = 0;  // for Seek/Read/Write
  bool prepared_ = false;
  std::vector<std::uint8_t> records_;  // kept between batches
  std::vector<std::uint8_t> oldBytes_;
};

}  // namespace velmor
