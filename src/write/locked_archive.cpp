/*
 * Lists an archive and writes the entries chosen from it through one open, journaled change. Scan
 * reads through the archive's descriptor; ChangeSome builds a read cache, a journaling file over
 * it and an entry changer on top, and keeps them for later parts. Close commits and RollBack
 * undoes, and both drop those layers first.
 */
#include "write/locked_archive.h"

#include "scan/byte_source.h"
#include "write/posix_archive_file.h"

namespace velmor {

Result<LockedArchive, ChangeOpenError> LockedArchive::Open(const std::filesystem::path& archive,
                                                           const ChangeSetup& setup) {
  auto opened = JournaledArchive::Open(archive, setup);
  if (!opened) return Failure{opened.error()};
  return LockedArchive(std::move(opened.value()));
}

ScanOutcome LockedArchive::Scan(TZipThread& scanner) {
  PosixArchiveFile& file = *change_->posix();
  const auto size = file.Size();
  // The source only borrows the descriptor, which stays with the open archive for the writes that
  // follow. If the size cannot be read, the source is given a size of 0.
  FileByteSource source = FileByteSource::Borrow(file.Descriptor(), size ? *size : 0);
  ScanOutcome outcome = scanner.ExecuteOn(source);
  outcome.file = file.Identity();
  return outcome;
}

ListedArchive LockedArchive::Listing(const TZipThread& scanner) const {
  ListedArchive listed;
  listed.file = change_->posix()->Identity();
  listed.codePage = scanner.FCodePage;
  return listed;
}

LockedArchive::LockedArchive(std::unique_ptr<JournaledArchive> change) : change_(std::move(change)) {}

ChangeReport LockedArchive::Change(const ListedArchive& listed, TDateTime picked, const ChangeOptions& options) {
  ChangeReport report;
  // The outcomes go into the report before Close, because ChangeSome returns a reference obtained
  // from changer_, which Close destroys.
  report.entries = ChangeSome(listed, picked, options);
  report.commit = Close();
  report.flushError = report.commit.flushError;
  return report;
}

const std::vector<EntryOutcome>& LockedArchive::ChangeSome(const ListedArchive& listed, TDateTime picked,
                                                           const ChangeOptions& options) {
  return ChangeSome(listed, MakePickedTime(picked), options);
}

const std::vector<EntryOutcome>& LockedArchive::ChangeSome(const ListedArchive& listed, const PickedTime& picked,
                                                           const ChangeOptions& options) {
  if (!cached_) {
    // The header reads come from a few windows of the file; the old bytes the journal keeps
    // are read from them too, as the writes pass through on their way to the file.
    ArchiveFile& file = *change_->posix();
    const auto size = file.Size();
    cached_ = std::make_unique<ReadCachingFile>(file, size ? *size : 0);
    // With a null journal, JournaledFile passes the writes straight on.
    journaled_ = std::make_unique<JournaledFile>(*cached_, change_->journal());
  }
  // A changer is kept from part to part as long as it writes this same time with these options.
  // Otherwise a new one replaces it over the same cache and journaling file.
  if (!changer_ || !changer_->Writes(picked, options)) {
    changer_ = std::make_unique<EntryChanger>(*journaled_, picked, options);
  }
  return changer_->Change(listed);
}

void LockedArchive::DropWriters() {
  // Torn down in the reverse of the building order, since the changer works on *journaled_, which
  // holds a reference to *cached_.
  changer_.reset();
  journaled_.reset();
  cached_.reset();
}

CommitReport LockedArchive::Close() {
  // The layers go before the commit because they refer to the archive file and the journal, and
  // Commit closes the one and removes the other.
  DropWriters();
  return change_->Commit();
}

FileStatus LockedArchive::RollBack() {
  DropWriters();
  return change_->RollBack();
}

}  // namespace velmor
