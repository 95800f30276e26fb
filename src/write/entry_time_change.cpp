/*
 * Runs a whole change of entry times, either on a file that is already open or on a path. The path
 * forms open the archive through the journal, hand its file to the matching open-file form, and
 * then commit. That form builds an EntryChanger for the one call and takes its outcomes. A failed
 * entry is recorded in the outcomes and does not prevent the commit, so a caller must look at both
 * the entries and the commit report.
 */
#include "write/entry_time_change.h"

#include "write/entry_changer.h"
#include "write/lzh_time_writer.h"
#include "write/zip_time_writer.h"

namespace velmor {

namespace {

// Opens the archive as a change does; the header reads go through a few windows of it, the
// writes through the journal.
template <class Change>
Result<ChangeReport, ChangeOpenFailure> OpenAndChange(const std::filesystem::path& archive,
                                                      const ChangeOptions& options, ChangeSetup setup, Change change) {
  // The dry-run option decides this, whatever the caller's setup says; setup is a copy, so the
  // caller's own stays unchanged.
  setup.write = !options.dryRun;
  auto opened = JournaledArchive::Open(archive, setup);
  if (!opened) return Failure{opened.error()};
  JournaledArchive& journaled = *opened.value();
  ChangeReport report;
  // The entries must be done before the commit below, because their writes go through the
  // journaled file.
  report.entries = change(journaled.file());
  report.recovery = journaled.recovery();
  report.commit = journaled.Commit();
  // The same error as in the commit report, repeated at the top level of the report.
  report.flushError = report.commit.flushError;
  return report;
}

}  // namespace

std::vector<EntryOutcome> ChangeEntryTimes(ArchiveFile& file, std::span<const std::int64_t> positions, TDateTime picked,
                                           const ChangeOptions& options) {
  EntryChanger changer(file, picked, options);
  changer.Change(positions);
  // The outcomes are moved out because Change returns a reference into the changer, which ends
  // with this function.
  return changer.TakeOutcomes();
}

std::vector<EntryOutcome> ChangeEntryTimes(ArchiveFile& file, const ListedArchive& listed, TDateTime picked,
                                           const ChangeOptions& options) {
  EntryChanger changer(file, picked, options);
  changer.Change(listed);
  return changer.TakeOutcomes();
}

Result<ChangeReport, ChangeOpenFailure> ChangeEntryTimes(const std::filesystem::path& archive,
                                                         std::span<const std::int64_t> positions, TDateTime picked,
                                                         const ChangeOptions& options, const ChangeSetup& setup) {
  return OpenAndChange(archive, options, setup,
                       [&](ArchiveFile& file) { return ChangeEntryTimes(file, positions, picked, options); });
}

Result<ChangeReport, ChangeOpenFailure> ChangeEntryTimes(const std::filesystem::path& archive,
                                                         const ListedArchive& listed, TDateTime picked,
                                                         const ChangeOptions& options, const ChangeSetup& setup) {
  return OpenAndChange(archive, options, setup,
                       [&](ArchiveFile& file) { return ChangeEntryTimes(file, listed, picked, options); });
}

}  // namespace velmor
