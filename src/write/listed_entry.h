#pragma once
// What a listing showed of the entries to change. Between the listing and the change the
// archive may have been replaced or rewritten by another program; an entry is written only
// when the file is still the one that was listed and the header at its position still
// carries the listed name and sizes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/file_identity.h"
#include "core/zip_header.h"
#include "write/archive_file.h"
#include "write/entry_write_error.h"
#include "write/lzh_header_image.h"
#include "write/zip_entry_records.h"

namespace velmor {

struct ListedEntry {
  std::int64_t headerPos = 0;
  std::string fileName;              // the bytes the scanner reported
  std::uint64_t compressedSize = 0;  // ZIP: with the values of its ZIP64 field
  std::uint64_t uncompressedSize = 0;
};

ListedEntry ListedEntryOf(const TZipHeader& entry);
// The same into an entry kept from before, whose name string is reused.
void AssignListedEntry(ListedEntry& into, const TZipHeader& entry);

struct ListedArchive {
  std::optional<FileIdentity> file;         // the file the listing read; nothing: not compared
  CodePage codePage = CodePage::Default();  // the one the listing built LZH names with
  std::vector<ListedEntry> entries;         // the entries to change, in the order to write them
};

// The same in two halves, for a writer that reads the central record anyway. A ZIP entry
// whose central record's fixed part was read already: only its name and extra field are read,
// in one piece into `name` (kept from entry to entry, so that no entry allocates).
std::optional<EntryFailure> CheckListedZipEntry(ArchiveFile& file, const ListedEntry& entry, CentralRecordBytes central,
                                                std::vector<std::uint8_t>& name);
// The same on the outcome of ReadLzhHeader at the entry's position, read in the listing's code
// page, which the writer then plans on.
std::optional<EntryFailure> CheckListedLzhHeader(const Result<LzhHeaderRead, EntryFailure>& read,
                                                 const ListedEntry& entry);

}  // namespace velmor
