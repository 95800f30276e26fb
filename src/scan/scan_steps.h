#pragma once
// The steps of one scan, shared between the scan loop and the files that read each kind
// of header. Each step returns the file offset where the next chunk starts.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/zip_central_directory.h"
#include "core/zip_header.h"
#include "scan/chunk_patterns.h"
#include "scan/chunk_reader.h"
#include "scan/crafted_lzh/lzh_scan_reader.h"
#include "scan/zip_thread.h"

namespace velmor::scan_detail {

struct ScanContext {
  ScanContext(TZipThread& scanner, ChunkReader& chunkReader, ScanMode startMode)
      : thread(scanner), reader(chunkReader), mode(startMode) {}

  TZipThread& thread;
  ChunkReader& reader;
  ScanMode mode;
  TZipHeader record;  // cleared before each step
  LzhScanReader lzhReader;
  PatternFinder patterns;
  // The archive's own central directory, when its end record checks out: then only the
  // records inside it are entries, and a local-header signature inside it is no header.
  std::optional<ZipCentralDirectory> directory;
  std::int64_t entriesReported = 0;
  std::int64_t recordsCutOff = 0;
  std::vector<std::uint8_t> extraField;   // kept from record to record
  std::vector<std::uint8_t> centralName;  // the record's name as stored, zero bytes and all
  std::vector<std::uint8_t> localName;    // the damaged-archive scan's name check

  // What the archive's offsets leave out in front of it (none without a checked directory).
  std::int64_t PrefixShift() const { return directory ? directory->shift : 0; }

  void ReportEntry() {
    // A header put together after a failed read may hold zeros for the bytes that failed.
    if (reader.AskedPastFailure()) return;
    ++entriesReported;
    if (thread.FOnItem) thread.FOnItem(thread, record);
  }
};

// A local header: no entry; skips its name, extra field and compressed data (its size from
// the ZIP64 field where it says so; only the header when that field does not hold it), but
// never past the start of the central directory, whatever its size says.
std::int64_t LocalHeaderStep(ScanContext& scan, std::int64_t signatureOffset);

// A central record: reports the entry when it has a name, lies whole inside the file (its
// fixed part, name, extra field and comment), holds every value it marks as in
// its ZIP64 field, and its local-header offset leads to a local-header signature (without a
// checked directory, one that carries the record's name: a stored archive's records, met in
// an entry of unknown size, lead to the outer archive's headers): moved by
// the prefix shift, or where it says when the shifted one holds none (a stray prefix shift
// from bytes put between the data and the directory, which unzip compensates the same way). One outside the archive's
// central directory lies in an entry's data and is passed over.
std::int64_t CentralRecordStep(ScanContext& scan, std::int64_t signatureOffset);

// True when, without a checked directory, the central records that follow one another from
// `central` on reach past `local`: a local-header signature in one's name, extra field or
// comment is no header, and the damaged-archive scan steps over the whole record instead.
// With a checked directory the search for local headers leaves its bytes out already.
bool InsideCentralRecords(ScanContext& scan, std::int64_t central, std::int64_t local);

// An LZH header candidate starting at `headerStart`, 2 bytes before an "-l" (never negative).
std::int64_t LzhStep(ScanContext& scan, std::int64_t headerStart);

}  // namespace velmor::scan_detail
