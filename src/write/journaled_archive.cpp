/*
 * Runs one change to an archive from open to commit or rollback. Open and Start build the object
 * and call Begin, which first recovers from an earlier interrupted change and then, for a
 * journaled write, creates the journal and attaches it to journaled_, the layer over cached_ and
 * archive_. Commit flushes the archive before it removes the journal, and puts the old bytes back
 * if the flush fails. Commit, RollBack and the destructor share closed_, so whichever comes first
 * ends the change and the others do nothing.
 */
#include "write/journaled_archive.h"

#include <cerrno>

#include "write/posix_archive_file.h"
#include "write/posix_durable_folder.h"
#include "write/undo_store.h"

namespace velmor {

namespace {

// The constructor's initialisers cannot report a failure, so it becomes 0 here. For a journaled
// write, Begin asks for the size again and returns the error.
std::int64_t SizeOrZero(ArchiveFile& file) {
  const auto size = file.Size();
  return size ? *size : 0;
}

}  // namespace

ChangeOpenFailure MakeChangeOpenFailure(const FileFailure& file, JournalProblem journal, std::string journalPath) {
  ChangeOpenFailure error;
  static_cast<FileFailure&>(error) = file;
  error.journal = journal;
  error.journalPath = std::move(journalPath);
  return error;
}

// journaled_ refers to cached_, and cached_ to the archive. It starts with no journal; Begin
// attaches one.
JournaledArchive::JournaledArchive(DurableFolder& folder, ArchiveFile& archive, const ChangeSetup& setup)
    : folder_(folder),
      archive_(archive),
      setup_(setup),
      cached_(archive, SizeOrZero(archive)),
      journaled_(cached_, nullptr) {}

Result<std::unique_ptr<JournaledArchive>, ChangeOpenFailure> JournaledArchive::Open(
    const std::filesystem::path& archive, const ChangeSetup& setup) {
  auto opened = PosixArchiveFile::Open(archive);
  if (!opened) return Failure{MakeChangeOpenFailure(opened.error())};
  // Made absolute first, since a bare file name has no parent path to open as the folder.
  const std::filesystem::path absolute = std::filesystem::absolute(archive);
  const std::filesystem::path folderPath = absolute.parent_path();
  const std::string journalName = JournalNameFor(absolute);
  auto folder = PosixDurableFolder::Open(folderPath);
  if (!folder) {
    return Failure{
        MakeChangeOpenFailure(folder.error(), JournalProblem::CannotCreate, (folderPath / journalName).string())};
  }
  ChangeSetup withKey = setup;
  if (withKey.undoKey.empty()) withKey.undoKey = UndoKeyOf(archive);
  std::unique_ptr<JournaledArchive> change(new JournaledArchive(*folder.value(), *opened.value(), withKey));
  // The object already refers to the archive and folder themselves. Moving the owning pointers in
  // does not move what they point to, so those references stay good.
  change->posix_ = std::move(opened.value());
  change->ownedFolder_ = std::move(folder.value());
  change->path_ = absolute;
  change->folderPath_ = folderPath.string();
  // The paths are set before this, as Begin uses folderPath_ in its errors. When it fails no
  // journal is attached, so destroying `change` has nothing to roll back.
  if (auto failed = change->Begin(journalName)) return Failure{*failed};
  return change;
}

// Borrows the folder and archive, which must outlive the change. posix_ and path_ stay unset, so
// closing only flushes and Commit skips its check for a replaced file.
Result<std::unique_ptr<JournaledArchive>, ChangeOpenFailure> JournaledArchive::Start(DurableFolder& folder,
                                                                                     const std::string& journalName,
                                                                                     ArchiveFile& archive,
                                                                                     const ChangeSetup& setup) {
  std::unique_ptr<JournaledArchive> change(new JournaledArchive(folder, archive, setup));
  if (auto failed = change->Begin(journalName)) return Failure{*failed};
  return change;
}

std::optional<ChangeOpenFailure> JournaledArchive::Begin(const std::string& journalName) {
  const std::string journalPath = folderPath_.empty() ? journalName : folderPath_ + "/" + journalName;
  // Before anything is read: an interrupted change is taken back first.
  recovery_ = RecoverArchive(folder_, journalName, archive_);
  if (recovery_.kind == RecoveryKind::Failed) {
    return MakeChangeOpenFailure(recovery_.error.value_or(FileFailure{}), JournalProblem::RecoveryFailed, journalPath);
  }
  // Recovery has run even for a change that will not write or keeps no journal. journal_ then
  // stays null, which Commit and RollBack test for.
  if (!setup_.write || !setup_.journal) return std::nullopt;
  // The name is held by a file that is not ours to remove, so no journal can be created there.
  if (recovery_.kind == RecoveryKind::LeftAlone) {
    return MakeChangeOpenFailure(FileFailure{FileOp::Open, EEXIST}, JournalProblem::NameTaken, journalPath);
  }
  const auto size = archive_.Size();
  if (!size) return MakeChangeOpenFailure(size.error());
  auto begun = RollbackJournal::Begin(folder_, journalName, archive_.Identity().value_or(FileIdentity{}), *size);
  if (!begun) return MakeChangeOpenFailure(begun.error(), JournalProblem::CannotCreate, journalPath);
  journal_ = std::move(begun.value());
  // Comes last, once the journal exists.
  journaled_.Attach(journal_.get());
  return std::nullopt;
}

JournaledArchive::~JournaledArchive() {
  // Left without Commit or RollBack (an exception, an early return): what was written is
  // taken back, as a crash would have it.
  if (!closed_) (void)RollBack();
}

FileStatus JournaledArchive::CloseArchive() {
  // Set before the outcome is known, so a failed close is not tried a second time by the
  // destructor.
  closed_ = true;
  if (posix_) return posix_->Close();
  return archive_.Flush();
}

// Takes one of three ways: no journal, just close; flush failed, roll back; flush succeeded, drop
// the journal. A second call returns an empty report.
CommitReport JournaledArchive::Commit() {
  CommitReport report;
  if (closed_) return report;
  if (!journal_) {
    if (FileStatus closed = CloseArchive(); !closed) report.flushError = closed.error();
  } else if (FileStatus synced = archive_.Flush(); !synced) {
    report.flushError = synced.error();
    // Not on the disk as a whole: the old bytes go back, while the journal still holds them.
    if (FileStatus undone = journal_->RollBack(archive_); undone) {
      // A journal that never became hot means the archive was not written, so nothing was taken
      // back.
      report.rolledBack = journal_->hot();
    } else {
      report.journalKept = undone.error();
    }
    (void)CloseArchive();
  } else {
    // Keep is given the journal's file, so it must run before Remove.
    if (setup_.undo && journal_->hot()) setup_.undo->Keep(setup_.undoKey, journal_->file());
    // A failure here does not undo the change, which is already flushed; it is reported in
    // journalKept.
    if (FileStatus removed = journal_->Remove(); !removed) report.journalKept = removed.error();
    if (FileStatus closed = CloseArchive(); !closed) report.flushError = closed.error();
  }
  if (!path_.empty() && posix_ && posix_->Identity() && !report.rolledBack) {
    // If the path now leads to a file other than the one held open, the change went into the old
    // file and not the one found under that name.
    report.replaced = IdentityAt(path_.c_str()) != posix_->Identity();
  }
  return report;
}

FileStatus JournaledArchive::RollBack() {
  if (closed_) return Done{};
  FileStatus undone = journal_ ? journal_->RollBack(archive_) : FileStatus{Done{}};
  const FileStatus closed = CloseArchive();
  // The archive is closed even when the rollback failed, and the rollback's error takes precedence
  // over the close's.
  return undone ? closed : undone;
}

}  // namespace velmor
