/*
 * Runs a listing and the writes that follow it over one open JournaledArchive. Scan reads through
 * its descriptor, Listing stamps the file's identity and code page, and ChangeSome hands the
 * chosen entries to an EntryChanger kept between calls. Close or RollBack drops that changer
 * before ending the journal's work.
 */
#include "change/locked_archive.h"

#include "scan/byte_source.h"
#include "write/posix_archive_file.h"

namespace velmor {

Result<LockedArchive, ChangeOpenFailure> LockedArchive::Open(const std::filesystem::path& archive,
                                                             const ChangeSetup& setup) {
  auto opened = JournaledArchive::Open(archive, setup);
  if (!opened) return Failure{opened.error()};
  return LockedArchive(std::move(opened.value()));
}

ScanOutcome LockedArchive::Scan(TZipThread& scanner) {
  PosixArchiveFile& file = *change_->posix();
  const auto size = file.Size();
  // A size that cannot be read counts as 0, so the scanner is then given an empty source.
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
  // The outcomes are copied here, before Close destroys the changer that produced them.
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
  // Parts with the same time and options go on with one changer; a different time or option
  // replaces it.
  if (!changer_ || !changer_->Writes(picked, options)) {
    changer_ = std::make_unique<EntryChanger>(change_->file(), picked, options);
  }
  return changer_->Change(listed);
}

// The changer goes first: its last batch is sent before the end.
CommitReport LockedArchive::Close() {
  changer_.reset();
  return change_->Commit();
}

FileStatus LockedArchive::RollBack() {
  // Same order as in Close: a batch sent after the rollback would write into the archive just
  // restored.
  changer_.reset();
  return change_->RollBack();
}

}  // namespace velmor
