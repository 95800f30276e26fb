// The two ZIP steps. Entries are reported from the central directory only: the local
// header is read just to check that the central record's offset leads to one.

#include <algorithm>
#include <array>
#include <limits>

#include "core/byte_order.h"
#include "core/zip64_fields.h"
#include "core/zip_local_header_search.h"
#include "scan/scan_steps.h"
#include "scan/zip_entry_record.h"

namespace velmor::scan_detail {

namespace {

// The extra field at `offset`, or empty when the file ends before it does: a ZIP64 value is
// never taken from past the end.
std::span<const std::uint8_t> ReadExtraField(ScanContext& scan, std::int64_t offset, std::size_t length) {
  scan.extraField.resize(length);
  if (scan.reader.Read(offset, scan.extraField) < length) return {};
  return scan.extraField;
}

// Without a checked directory a record may be one of a stored archive's, met inside an entry
// whose size is unknown: its offset counts from the stored archive's start and may well lead to
// one of the outer archive's local headers. That header carries another name.
bool LocalNameMatches(ScanContext& scan, std::span<const std::uint8_t, kZipLocalHeaderSize> local,
                      std::int64_t localPos) {
  if (scan.directory) return true;
  const std::size_t nameLength = scan.centralName.size();
  if (le::Load16(local.data() + kLocalNameLengthOffset) != nameLength) return false;
  scan.localName.resize(nameLength);
  const std::size_t got = scan.reader.Read(localPos + static_cast<std::int64_t>(kZipLocalHeaderSize), scan.localName);
  return got == nameLength && scan.centralName == scan.localName;
}

}  // namespace

std::int64_t LocalHeaderStep(ScanContext& scan, std::int64_t signatureOffset) {
  TZipHeader& record = scan.record;
  scan.reader.Read(signatureOffset, record.LocalHeader);
  const std::int64_t afterExtra = signatureOffset + static_cast<std::int64_t>(kZipLocalHeaderSize) +
                                  record.LocalNameLength() + record.LocalExtraLength();
  std::uint64_t compressed = record.LocalCompressedSize();
  if (LocalHeaderNeedsZip64(record.LocalHeader)) {
    const std::span<const std::uint8_t> extra =
        ReadExtraField(scan, afterExtra - record.LocalExtraLength(), record.LocalExtraLength());
    const auto values =
        extra.size() == record.LocalExtraLength() ? LocalHeaderValues(record.LocalHeader, extra) : std::nullopt;
    // Without the size its data's end is unknown: the search goes on right after the header.
    compressed = values ? values->compressedSize : 0;
  }
  // Far past any file, and still no overflow.
  compressed = std::min<std::uint64_t>(compressed, std::numeric_limits<std::int64_t>::max() / 2);
  const std::int64_t next = afterExtra + static_cast<std::int64_t>(compressed);
  // An entry's data ends before the directory: a header inside another entry's data must not
  // carry the scan past the records of the archive itself.
  if (scan.directory && signatureOffset < scan.directory->start) return std::min(next, scan.directory->start);
  return next;
}

bool InsideCentralRecords(ScanContext& scan, std::int64_t central, std::int64_t local) {
  if (scan.directory) return false;
  std::array<std::uint8_t, kZipCentralHeaderSize> record{};
  for (std::int64_t at = central; at < local;) {
    if (scan.reader.Read(at, record) != record.size() ||
        !std::equal(kCentralHeaderSignature.begin(), kCentralHeaderSignature.end(), record.begin())) {
      return false;
    }
    at += static_cast<std::int64_t>(kZipCentralHeaderSize) + le::Load16(record.data() + kCentralNameLengthOffset) +
          le::Load16(record.data() + kCentralExtraLengthOffset) +
          le::Load16(record.data() + kCentralCommentLengthOffset);
    if (at > local) return true;
  }
  return false;
}

std::int64_t CentralRecordStep(ScanContext& scan, std::int64_t signatureOffset) {
  if (scan.directory && !scan.directory->Contains(signatureOffset)) {
    return signatureOffset + static_cast<std::int64_t>(kCentralHeaderSignature.size());
  }
  std::array<std::uint8_t, kZipCentralHeaderSize> central{};
  scan.reader.Read(signatureOffset, central);
  const std::int64_t afterRecord = signatureOffset + static_cast<std::int64_t>(kZipCentralHeaderSize);
  const std::uint16_t nameLength = le::Get16<kCentralNameLengthOffset>(central);
  const std::uint16_t extraLength = le::Get16<kCentralExtraLengthOffset>(central);
  const std::int64_t next = afterRecord + nameLength + extraLength + le::Get16<kCentralCommentLengthOffset>(central);
  // A record the file cuts off is no entry: its name or values would be zeros read past the end.
  if (next > scan.reader.SourceSize()) {
    ++scan.recordsCutOff;
    return nameLength == 0 ? afterRecord : next;
  }
  // Whether anyone listens changes nothing here: the scan steps over the same bytes.
  if (nameLength == 0) return afterRecord;

  scan.centralName.resize(nameLength);
  scan.reader.Read(afterRecord, scan.centralName);
  std::span<const std::uint8_t> extra;
  if (CentralRecordNeedsZip64(central)) {
    extra = ReadExtraField(scan, afterRecord + nameLength, extraLength);
    if (extra.size() != extraLength) return next;
  }
  const auto values = CentralRecordValues(central, extra);
  if (!values) return next;  // a damaged ZIP64 field: not listed
  std::array<std::uint8_t, kZipLocalHeaderSize> local{};
  const LocalHeaderFound found =
      FindZipLocalHeader(values->localHeaderOffset, scan.PrefixShift(), [&](std::int64_t at) {
        scan.reader.Read(at, local);  // zeros past the end of the file: no signature
        return LocalHeaderRead{local, false};
      });
  // The name is checked at the header found: without a checked directory there is no prefix
  // shift, and so no other place to look.
  if (found.position && LocalNameMatches(scan, local, *found.position)) {
    FillZipEntryRecord(scan.record, signatureOffset, central, scan.centralName, *values, *found.position, local);
    scan.ReportEntry();
  }
  return next;
}

}  // namespace velmor::scan_detail
