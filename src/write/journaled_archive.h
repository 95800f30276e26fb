#pragma once
// An archive opened for a change: opened for reading and writing, locked, brought back from
// any change a crash interrupted, and written only through its rollback journal. Commit puts
// the change on the disk and then removes the journal; RollBack takes it back. The lock is
// held until the journal is gone, so no other change of ours sees it half done.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "write/archive_file.h"
#include "write/durable_folder.h"
#include "write/journal_recovery.h"
#include "write/journaled_file.h"
#include "write/posix_archive_file.h"
#include "write/read_caching_file.h"
#include "write/rollback_journal.h"

namespace velmor {

class UndoStore;

// Why an archive could not be opened for a change. The file part says which operation failed
// and why, as for any open; `journal` says when it was the journal that stood in the way.
enum class JournalProblem {
  None,
  CannotCreate,    // the folder takes no journal (no write access, full, read-only); see the file part
  NameTaken,       // a journal of another file, or another file under the journal's name, is there
  RecoveryFailed,  // a journal of this archive could not be rolled back; it is kept
};

struct ChangeOpenFailure : FileFailure {
  JournalProblem journal = JournalProblem::None;
  std::string journalPath;  // the journal's path, when journal is not None
};

ChangeOpenFailure MakeChangeOpenFailure(const FileFailure& file, JournalProblem journal = JournalProblem::None,
                                        std::string journalPath = {});

struct CommitReport {
  // The archive could not be synced or closed: what was written may not be on the disk.
  std::optional<FileFailure> flushError;
  // After a failed sync the old bytes were put back and synced, and the journal removed.
  bool rolledBack = false;
  // The journal could not be rolled back or removed: it keeps the old bytes, and the next
  // open of the archive puts them back.
  std::optional<FileFailure> journalKept;
  // After the final sync the archive's path named another file: the change went into a file
  // no longer under that name.
  bool replaced = false;
};

struct ChangeSetup {
  bool journal = true;        // false: written straight, as the user asked knowingly
  bool write = true;          // false: a dry run, which makes no journal
  UndoStore* undo = nullptr;  // where a committed change is kept to be undone
  std::string undoKey;        // the archive's absolute path there; Open sets it
};

class JournaledArchive {
 public:
  // Opens the archive beside which the journal is kept.
  static Result<std::unique_ptr<JournaledArchive>, ChangeOpenFailure> Open(const std::filesystem::path& archive,
                                                                           const ChangeSetup& setup = {});
  // The same over a file already open (and locked) and its folder: what tests simulate.
  static Result<std::unique_ptr<JournaledArchive>, ChangeOpenFailure> Start(DurableFolder& folder,
                                                                            const std::string& journalName,
                                                                            ArchiveFile& archive,
                                                                            const ChangeSetup& setup = {});
  ~JournaledArchive();
  JournaledArchive(const JournaledArchive&) = delete;
  JournaledArchive& operator=(const JournaledArchive&) = delete;

  // What the open found beside the archive and did about it.
  const RecoveryReport& recovery() const { return recovery_; }
  // The file to read and write through: header reads from a few windows of the archive,
  // every write journaled first.
  ArchiveFile& file() { return journaled_; }
  // The archive file itself, when opened by path (for scans through its descriptor).
  PosixArchiveFile* posix() { return posix_.get(); }
  // The archive's name among the undo records.
  const std::string& undoKey() const { return setup_.undoKey; }
  // The journal every write goes through first; null when the change makes none.
  RollbackJournal* journal() { return journal_.get(); }
  // Whether anything was written since the open.
  bool written() const { return journal_ && journal_->hot(); }

  // Syncs the archive; when that fails, rolls the change back. Keeps the change for undo,
  // removes the journal, closes the archive and checks that its path still names it.
  CommitReport Commit();
  // Puts back what the change wrote, syncs, removes the journal, closes.
  FileStatus RollBack();

 private:
  JournaledArchive(DurableFolder& folder, ArchiveFile& archive, const ChangeSetup& setup);
  std::optional<ChangeOpenFailure> Begin(const std::string& journalName);
  FileStatus CloseArchive();

  std::unique_ptr<PosixArchiveFile> posix_;
  std::unique_ptr<DurableFolder> ownedFolder_;
  DurableFolder& folder_;
  ArchiveFile& archive_;
  ChangeSetup setup_;
  std::filesystem::path path_;  // empty in tests
  std::string folderPath_;
  RecoveryReport recovery_;
  std::unique_ptr<RollbackJournal> journal_;
  ReadCachingFile cached_;
  JournaledFile journaled_;  // over cached_
  bool closed_ = false;
};

}  // namespace velmor
