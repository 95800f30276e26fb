#pragma once
// Plans entry after entry of one change. Each entry's central record is read once, the check
// against the listing is made on the bytes the plan reads anyway, and the record buffers are
// kept from one entry to the next: planning every entry of a large archive then costs about
// what listing it does, not an allocation and a second reading per entry.

#include <cstdint>
#include <vector>

#include "core/code_page.h"
#include "write/entry_rewrite.h"
#include "write/listed_entry.h"
#include "write/picked_time.h"
#include "write/zip_archive_directory.h"
#include "write/zip_entry_records.h"

namespace velmor {

class EntryPlanner {
 public:
  // Reads through `file` (which must outlive the planner).
  EntryPlanner(ArchiveFile& file, const PickedTime& picked, const WriteOptions& options);

  // Tells ZIP from LZH by the four bytes at `headerPos` and plans the rewrite of that entry;
  // writes nothing. A ZIP central record is planned only when it lies in the archive's own
  // central directory.
  PlanResult Plan(std::int64_t headerPos);

  // The first failure of the check against the listing (CheckListedZipEntry or
  // CheckListedLzhHeader) and then of Plan for the listed entry, or its plan.
  PlanResult PlanListed(const ListedEntry& entry, const CodePage& codePage);

 private:
  PlanResult PlanZip(std::int64_t headerPos, CentralRecordBytes central);

  ArchiveFile& file_;
  PickedTime picked_;
  WriteOptions options_;
  bool pickable_;
  ZipArchiveDirectory directory_;
  ZipEntryRecords records_;
  std::vector<std::uint8_t> name_;
};

}  // namespace velmor
