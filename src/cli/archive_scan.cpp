/*
 * Binds one scanner to a progress line and runs it either by file name or over an already locked
 * archive, clearing the progress once the scan returns.
 */
#include "cli/archive_scan.h"

#include "cli/archive_report.h"
#include "text/archive_messages.h"

namespace velmor::cli {

ArchiveScan::ArchiveScan(const std::string& archive, const CodePage& codePage, TZipItemEvent onEntry) {
  scanner_.FFileName = archive;
  scanner_.FCodePage = codePage;
  scanner_.FOnItem = std::move(onEntry);
  // The handler keeps `this`, so the object must stay where it was constructed while scans run.
  scanner_.FOnProgress = [this](TZipThread&, int percent) { progress_.Update(percent); };
}

Result<ScanOutcome, int> ArchiveScan::Run() {
  auto outcome = scanner_.Execute();
  progress_.Clear();
  // Named, as every command names an archive it cannot open.
  if (!outcome) return Failure{ReportCannotOpen(ScanFailureText(outcome.error()), scanner_.FFileName + '\t')};
  return std::move(outcome.value());
}

ScanOutcome ArchiveScan::Run(LockedArchive& archive) {
  ScanOutcome outcome = archive.Scan(scanner_);
  progress_.Clear();
  return outcome;
}

}  // namespace velmor::cli
