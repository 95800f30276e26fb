// The two ZIP steps. Entries are reported from the central directory only: the local
// header is read just to check that the central record's offset leads to one.

#include <algorithm>
#include <cstring>

#include "scan/scan_steps.h"

namespace velmor::scan_detail {

std::int64_t LocalHeaderStep(ScanContext& scan, std::int64_t signatureOffset) {
  TZipHeader& record = scan.record;
  scan.reader.Read(signatureOffset, record.LocalHeader);
  const std::int64_t next = signatureOffset + static_cast<std::int64_t>(kZipLocalHeaderSize) +
                            record.LocalNameLength() + record.LocalExtraLength() +
                            static_cast<std::int64_t>(record.LocalCompressedSize());
  // An entry's data ends before the directory: a header inside another entry's data must not
  // carry the scan past the records of the archive itself.
  if (scan.directory && signatureOffset < scan.directory->start) return std::min(next, scan.directory->start);
  return next;
}

std::int64_t CentralRecordStep(ScanContext& scan, std::int64_t signatureOffset) {
  if (scan.directory && !scan.directory->Contains(signatureOffset)) {
    return signatureOffset + static_cast<std::int64_t>(kCentralHeaderSignature.size());
  }
  TZipHeader& record = scan.record;
  scan.reader.Read(signatureOffset, record.CentralHeader);
  const std::int64_t afterRecord = signatureOffset + static_cast<std::int64_t>(kZipCentralHeaderSize);
  const std::uint16_t nameLength = record.CentralNameLength();
  // Whether anyone listens changes nothing here: the scan steps over the same bytes.
  if (nameLength == 0) return afterRecord;

  record.HeaderPos = signatureOffset;
  record.FileName.resize(nameLength);
  scan.reader.Read(afterRecord, std::span(reinterpret_cast<std::uint8_t*>(record.FileName.data()), nameLength));
  record.FileName.resize(std::strlen(record.FileName.c_str()));  // up to the first zero byte

  // The offset counts from the file's first byte, also in a self-extracting archive.
  scan.reader.Read(record.LocalHeaderOffset(), record.LocalHeader);
  if (record.LocalHeaderHasSignature()) scan.ReportEntry();
  return afterRecord + nameLength + record.CentralExtraLength() + record.CentralCommentLength();
}

}  // namespace velmor::scan_detail
