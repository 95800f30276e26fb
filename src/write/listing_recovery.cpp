#include "write/listing_recovery.h"

#include <cerrno>

#include "write/journaled_archive.h"
#include "write/posix_archive_file.h"
#include "write/posix_durable_folder.h"

namespace velmor {

std::string JournalPathOf(const std::filesystem::path& archive) {
  const std::filesystem::path absolute = std::filesystem::absolute(archive);
  return (absolute.parent_path() / JournalNameFor(absolute)).string();
}

ListingRecovery RecoverBeforeListing(const std::filesystem::path& archive) {
  ListingRecovery outcome;
  outcome.journalPath = JournalPathOf(archive);
  const std::filesystem::path absolute = std::filesystem::absolute(archive);
  auto folder = PosixDurableFolder::Open(absolute.parent_path());
  if (!folder) return outcome;
  const std::string name = JournalNameFor(absolute);
  // Most archives have none: then nothing is opened for writing.
  if (auto journal = folder.value()->OpenForReading(name); !journal && journal.error().systemError == ENOENT) {
    return outcome;
  }
  ChangeSetup setup;
  setup.write = false;
  auto opened = JournaledArchive::Open(archive, setup);
  if (opened) {
    outcome.report = opened.value()->recovery();
    (void)opened.value()->Commit();
    return outcome;
  }
  const ChangeOpenFailure& error = opened.error();
  if (error.journal == JournalProblem::RecoveryFailed) {
    outcome.report.kind = RecoveryKind::Failed;
    outcome.report.found = JournalFound::Hot;
    outcome.report.error = static_cast<const FileFailure&>(error);
    return outcome;
  }
  // Another change of ours holds the archive: the journal is its own, and in use.
  if (error.op == FileOp::Lock) return outcome;
  // Not writable here (read-only file or file system): look without writing.
  auto readOnly = PosixArchiveFile::OpenForReading(archive);
  if (!readOnly) return outcome;
  const JournalInspection seen = InspectJournal(*folder.value(), name, *readOnly.value());
  outcome.report.found = seen.found;
  // A journal that cannot even be read may be a change half done all the same.
  if (seen.found == JournalFound::Hot || seen.found == JournalFound::Unreadable) {
    outcome.hotUnapplied = true;
  } else if (seen.found == JournalFound::OtherFile || seen.found == JournalFound::NotAJournal) {
    outcome.report.kind = RecoveryKind::LeftAlone;
  }
  return outcome;
}

}  // namespace velmor
