#pragma once
// The change command's whole run on one open file: the archive is opened for reading and
// writing and locked before it is listed, and the entries chosen from that listing are
// written through the same open file. Nothing can come between the listing and the writes:
// a file put in its place meanwhile is not the one written, and a second change of ours
// waits its turn outside.

#include <filesystem>
#include <memory>

#include "scan/zip_thread.h"
#include "write/entry_changer.h"
#include "write/entry_time_change.h"
#include "write/posix_archive_file.h"
#include "write/read_caching_file.h"

namespace velmor {

class LockedArchive {
 public:
  // Fails as PosixArchiveFile::Open does (missing, read-only, locked, not a regular file).
  static Result<LockedArchive, FileError> Open(const std::filesystem::path& archive);

  // Lists the archive through the open file; the scanner's own handlers see every entry.
  ScanOutcome Scan(TZipThread& scanner);

  // The listed archive to fill with the chosen entries: the file and the scanner's code page
  // are those of this listing.
  ListedArchive Listing(const TZipThread& scanner) const;

  // Writes the chosen entries (each checked against what was listed), then flushes and
  // closes the archive. Called once.
  ChangeReport Change(const ListedArchive& listed, TDateTime picked, const ChangeOptions& options = {});

  // The same in parts: some of the chosen entries at a time (even while the scan goes on,
  // from its entry handler), their outcomes in order; then Close once, which flushes and
  // closes and says whether that failed.
  // The outcomes stay valid until the next call.
  const std::vector<EntryOutcome>& ChangeSome(const ListedArchive& listed, TDateTime picked,
                                              const ChangeOptions& options = {});
  // The same with the picked time in every encoding already: an instant, or DOS fields on UTC.
  const std::vector<EntryOutcome>& ChangeSome(const ListedArchive& listed, const PickedTime& picked,
                                              const ChangeOptions& options = {});
  std::optional<FileError> Close();

 private:
  explicit LockedArchive(std::unique_ptr<PosixArchiveFile> file);
  std::unique_ptr<PosixArchiveFile> file_;
  std::unique_ptr<ReadCachingFile> cached_;  // serves the header reads of every part
  std::unique_ptr<EntryChanger> changer_;    // keeps what one part needs for the next
};

}  // namespace velmor
