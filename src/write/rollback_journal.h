#pragma once
// The rollback journal of one change of one archive, kept beside it. Before a byte of the
// archive changes, the old and new bytes of every range to be written are appended here and
// synced; the archive is synced before the journal goes. Whoever opens the archive next and
// finds a journal that was synced ("hot") puts the old bytes back first: after a crash at any
// point the archive is as it was before the change, or as the change makes it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "write/durable_folder.h"
#include "write/journal_format.h"

namespace velmor {

// The journal's file name beside the archive: the archive's own name with this suffix.
inline constexpr const char* kJournalSuffix = ".velmor-journal";
std::string JournalNameFor(const std::filesystem::path& archive);

class RollbackJournal {
 public:
  // Makes the journal `name` in `folder` for the archive (its identity and length), with a
  // header that says it is not yet complete; nothing is synced yet. Fails when the folder
  // takes no new file or a file of that name is already there.
  static Result<std::unique_ptr<RollbackJournal>, FileFailure> Begin(DurableFolder& folder, const std::string& name,
                                                                     const FileIdentity& archive,
                                                                     std::int64_t archiveSize);

  std::uint64_t salt() const { return header_.salt; }
  // Whether any record was appended: whether the archive may have been written.
  bool hot() const { return hot_; }
  ArchiveFile& file() { return *file_; }
  const std::string& name() const { return name_; }

  // Appends records made by AppendJournalRecord with this journal's salt, and syncs them; the
  // first time also the folder, then the header is marked complete and synced again. Only
  // after this succeeds may the archive be written.
  FileStatus Append(std::span<const std::uint8_t> records);

  // Once the archive has been synced: the journal is removed and the folder synced.
  FileStatus Remove();

  // Puts the old bytes and times of every record back into the archive, last first, syncs
  // it, then removes the journal. A journal that cannot be applied whole stays.
  FileStatus RollBack(ArchiveFile& archive);

 private:
  RollbackJournal(DurableFolder& folder, std::string name, std::unique_ptr<ArchiveFile> file, JournalHeader header)
      : folder_(folder), name_(std::move(name)), file_(std::move(file)), header_(header) {}

  DurableFolder& folder_;
  std::string name_;
  std::unique_ptr<ArchiveFile> file_;
  JournalHeader header_;
  std::int64_t end_ = static_cast<std::int64_t>(kJournalHeaderSize);
  bool hot_ = false;
  bool removed_ = false;
};

// Writes the old side of every good record of `journal` into `archive`, last record first,
// then syncs the archive. Stops at the first failure.
FileStatus ApplyJournalOldSide(ArchiveFile& journal, ArchiveFile& archive);

}  // namespace velmor
