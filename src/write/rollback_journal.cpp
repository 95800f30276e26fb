/*
 * Carries one change's journal from creation to removal, and writes an archive's old bytes back
 * from such a journal. Begin leaves a header marked Writing; the first successful Append turns it
 * Hot, and only then may the archive be written. The change ends in Remove, or in RollBack, which
 * applies the records first. ApplyJournalOldSide needs just the two open files, not a
 * RollbackJournal.
 */
#include "write/rollback_journal.h"

#include <random>

#include "write/read_caching_file.h"

namespace velmor {

namespace {

std::uint64_t FreshSalt() {
  // Two draws fill the upper and lower 32 bits; which is evaluated first does not matter.
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

std::string JournalNameFor(const std::filesystem::path& archive) {
  return archive.filename().string() + kJournalSuffix;
}

Result<std::unique_ptr<RollbackJournal>, FileFailure> RollbackJournal::Begin(DurableFolder& folder,
                                                                             const std::string& name,
                                                                             const FileIdentity& archive,
                                                                             std::int64_t archiveSize) {
  auto created = folder.Create(name);
  if (!created) return Failure{created.error()};
  JournalHeader header;
  header.state = JournalState::Writing;
  header.salt = FreshSalt();
  header.file = archive;
  header.size = archiveSize;
  const auto bytes = EncodeJournalHeader(header);
  if (const FileStatus written = created.value()->WriteAt(0, bytes); !written) {
    // A journal that holds no complete header is nothing: it goes at once.
    (void)folder.Remove(name);
    return Failure{written.error()};
  }
  return std::unique_ptr<RollbackJournal>(new RollbackJournal(folder, name, std::move(created.value()), header));
}

FileStatus RollbackJournal::Append(std::span<const std::uint8_t> records) {
  if (records.empty()) return Done{};
  if (FileStatus written = file_->WriteAt(end_, records); !written) return written;
  if (FileStatus synced = file_->Flush(); !synced) return synced;
  // Moves only after the sync, so an Append repeated after a failed write or sync starts at the
  // same offset.
  end_ += static_cast<std::int64_t>(records.size());
  if (hot_) return Done{};
  // The journal's name must be on the disk before its header says the archive may change.
  if (FileStatus synced = folder_.Sync(); !synced) return synced;
  // A copy is marked, so hot_ stays false if the write or sync below fails, and RollBack then
  // applies nothing.
  JournalHeader hot = header_;
  hot.state = JournalState::Hot;
  if (FileStatus written = file_->WriteAt(0, EncodeJournalHeader(hot)); !written) return written;
  if (FileStatus synced = file_->Flush(); !synced) return synced;
  header_ = hot;
  hot_ = true;
  return Done{};
}

FileStatus RollbackJournal::Remove() {
  if (removed_) return Done{};
  if (FileStatus removed = folder_.Remove(name_); !removed) return removed;
  removed_ = true;
  return folder_.Sync();
}

FileStatus RollbackJournal::RollBack(ArchiveFile& archive) {
  if (hot_) {
    if (FileStatus applied = ApplyJournalOldSide(*file_, archive); !applied) return applied;
  }
  return Remove();
}

FileStatus ApplyJournalOldSide(ArchiveFile& journal, ArchiveFile& archive) {
  const auto size = journal.Size();
  if (!size) return Failure{size.error()};
  ReadCachingFile cached(journal, *size);
  JournalReader reader(cached);
  if (reader.readError()) return Failure{*reader.readError()};
  if (!reader.header()) return Failure{FileFailure{FileOp::Read, 0}};
  const std::vector<std::int64_t> offsets = reader.RecordOffsets();
  if (reader.readError()) return Failure{*reader.readError()};
  FileStatus put = Done{};
  // Last first matters where records overlap: if one turned A into B and a later one B into C at
  // the same place, this writes B, then A.
  const bool visited = reader.VisitBackward(offsets, [&](const JournalRecord& record) {
    if (record.kind == JournalRecordKind::Bytes) {
      put = archive.WriteAt(record.position, record.oldBytes);
    } else if (record.kind == JournalRecordKind::Times) {
      put = archive.SetTimes(DecodeFileTimes(record.oldBytes));
    }
    return put.ok();
  });
  // Checked before `visited`, so that a failed archive write is reported with its own error.
  if (!put) return put;
  if (!visited) return Failure{reader.readError().value_or(FileFailure{FileOp::Read, 0})};
  return archive.Flush();
}

}  // namespace velmor
