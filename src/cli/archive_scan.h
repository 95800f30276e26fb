#pragma once
// The scan `list` and `set-time` share: every entry in scan order, the progress on standard
// error while it runs (on a terminal only), and an archive that cannot be opened reported in
// the window's words.

#include <string>

#include "change/locked_archive.h"
#include "cli/progress_line.h"
#include "core/code_page.h"
#include "core/result.h"
#include "scan/zip_thread.h"

namespace velmor::cli {

class ArchiveScan {
 public:
  ArchiveScan(const std::string& archive, const CodePage& codePage, TZipItemEvent onEntry);

  // Takes the progress line away: output printed during the scan calls this first.
  void MakeWay() { progress_.Clear(); }

  // Opens the archive by name, read-only, and scans it. When it cannot be opened, that is
  // reported and the exit code comes back instead.
  Result<ScanOutcome, int> Run();
  // Scans through the archive opened (and locked) before, so that what is listed is what a
  // change then writes into.
  ScanOutcome Run(LockedArchive& archive);

  const TZipThread& scanner() const { return scanner_; }

 private:
  ProgressLine progress_;
  TZipThread scanner_;
};

}  // namespace velmor::cli
