#pragma once
// An LZH header of level 0, 1 or 2 read back from the archive before anything in it is
// changed, by the same reader and with the same rules as the scanner lists headers with
// (core/lzh_header_reader.h): a header the scanner lists, the writer accepts, unless the file
// changed between. The writer keeps the header's bytes as stored and where its extended
// headers lie.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/code_page.h"
#include "core/lzh_header_reader.h"
#include "core/lzh_layout.h"
#include "core/result.h"
#include "write/archive_file.h"
#include "write/entry_write_error.h"

namespace velmor {

struct LzhHeaderLayout {
  int level = 0;
  std::size_t baseSize = 0;            // H + 2 (levels 0, 1) or 26 (level 2)
  std::size_t nameLength = 0;          // levels 0 and 1
  std::vector<LzhChainLink> extended;  // the extended headers in chain order
};

// Reads the header at `position` with the header reader, never a byte beyond it: its own size
// fields (and, at level 1, the extended-header chain) say how far it goes. A header the reader
// refuses is refused here: no listed method id (or an empty name, which no listing shows) is
// NoHeaderAtPosition, a header running past the end of the file HeaderPastEndOfFile.
struct LzhHeaderRead {
  std::vector<std::uint8_t> bytes;
  LzhHeaderLayout layout;
  LzhHeader header;  // what the reader found, its name read in the code page asked for
};
Result<LzhHeaderRead, EntryFailure> ReadLzhHeader(ArchiveFile& file, std::int64_t position);
Result<LzhHeaderRead, EntryFailure> ReadLzhHeader(ArchiveFile& file, std::int64_t position, const CodePage& codePage);

}  // namespace velmor
