#pragma once
// The change command's whole run on one open file: the archive is opened for reading and
// writing and locked before it is listed, and the entries chosen from that listing are
// written through the same open file. Nothing can come between the listing and the writes:
// a file put in its place meanwhile is not the one written, and a second change of ours
// waits its turn outside. Every write goes through the archive's rollback journal.

#include <filesystem>
#include <memory>

#include "scan/zip_thread.h"
#include "write/entry_changer.h"
#include "write/entry_time_change.h"
#include "write/journaled_archive.h"

namespace velmor {

class LockedArchive {
 public:
  // Fails as PosixArchiveFile::Open does (missing, read-only, locked, not a regular file), or
  // when the journal cannot be made or an interrupted change cannot be taken back.
  static Result<LockedArchive, ChangeOpenFailure> Open(const std::filesystem::path& archive,
                                                       const ChangeSetup& setup = {});

  // What the open found beside the archive: an interrupted change undone, a journal left alone.
  const RecoveryReport& recovery() const { return change_->recovery(); }

  // Lists the archive through the open file; the scanner's own handlers see every entry.
  ScanOutcome Scan(TZipThread& scanner);

  // The listed archive to fill with the chosen entries: the file and the scanner's code page
  // are those of this listing.
  ListedArchive Listing(const TZipThread& scanner) const;

  // Writes the chosen entries (each checked against what was listed), then commits. Called once.
  ChangeReport Change(const ListedArchive& listed, TDateTime picked, const ChangeOptions& options = {});

  // The same in parts: some of the chosen entries at a time (even while the scan goes on,
  // from its entry handler), their outcomes in order; then Close once, which commits.
  // The outcomes stay valid until the next call.
  const std::vector<EntryOutcome>& ChangeSome(const ListedArchive& listed, TDateTime picked,
                                              const ChangeOptions& options = {});
  // The same with the picked time in every encoding already: an instant, or DOS fields on UTC.
  const std::vector<EntryOutcome>& ChangeSome(const ListedArchive& listed, const PickedTime& picked,
                                              const ChangeOptions& options = {});
  // Syncs, removes the journal, closes; says what did not go well.
  CommitReport Close();
  // Takes back everything written since the open (an interrupted command), then closes.
  FileStatus RollBack();
  // The archive as the writer sees it (through the journal): for undo.
  JournaledArchive& journaled() { return *change_; }

 private:
  explicit LockedArchive(std::unique_ptr<JournaledArchive> change);
  std::unique_ptr<JournaledArchive> change_;
  std::unique_ptr<EntryChanger> changer_;  // keeps what one part needs for the next
};

}  // namespace velmor
