#pragma once
// Lists a ZIP archive from its own central directory: the records in order, each checked
// against its local header, instead of reading every byte of the file. Taken only where the
// full scan is known to report exactly those records, with the same bytes, in the same order;
// everywhere else the full scan runs. The full scan, on such a file, reports the directory's
// records and nothing else when:
// - its name does not make it an LZH file, and, when the name leaves it undecided, no LZH
//   method mark ("-l") comes before the file's first local-header or central-record
//   signature (no LZH step is ever tried, and the first ZIP signature makes it a ZIP scan);
// - the directory is not empty, and the records follow one another from its start to its end
//   as the scan steps over them (a whole record, or 46 bytes for one without a name), each
//   beginning with the central-record signature.
// Before the directory the scan reports nothing (records outside it are no entries, local
// headers never carry it past its start), inside it a local-header signature is no header (the
// chunk from each record on finds that record first), and after it nothing is reported either.

#include "core/zip_central_directory.h"
#include "scan/byte_source.h"
#include "scan/zip_thread.h"

namespace velmor::scan_detail {

// Lists the archive when the walk gives what the full scan would, and then returns the
// outcome; else returns nothing and has reported nothing (the full scan runs). The directory is
// read before the first entry is reported: a read that fails in it leaves the archive to the
// full scan, which meets the same failure. The local headers are read as their entries are
// reported, once: a read that fails there ends the listing with the entries before it.
std::optional<ScanOutcome> ListFromCentralDirectory(TZipThread& thread, ByteSource& source,
                                                    const ZipCentralDirectory& directory, ScanMode startMode);

}  // namespace velmor::scan_detail
