// The LZH step: a candidate header 2 bytes before an "-l" mark, checked by the LZH header
// reader and turned into an entry record.

#include <algorithm>

#include "core/time_stamps.h"
#include "scan/scan_steps.h"

namespace velmor::scan_detail {

namespace {

// The header reader's view of the archive: offsets count from the candidate's first byte.
class ChunkReaderHeaderSource final : public LzhHeaderSource {
 public:
  ChunkReaderHeaderSource(ChunkReader& reader, std::int64_t headerStart) : reader_(reader), headerStart_(headerStart) {}
  void ReadAt(std::size_t offset, std::span<std::uint8_t> out) override {
    reader_.Read(headerStart_ + static_cast<std::int64_t>(offset), out);
  }
  std::span<const std::uint8_t> View(std::size_t offset, std::size_t length) override {
    return reader_.Peek(headerStart_ + static_cast<std::int64_t>(offset), length);
  }
  std::optional<std::int64_t> FilePosition() const override { return headerStart_; }
  std::optional<std::int64_t> FileSize() const override { return reader_.SourceSize(); }
  std::size_t BytesToEnd() const override {
    return static_cast<std::size_t>(std::max<std::int64_t>(reader_.SourceSize() - headerStart_, 0));
  }

 private:
  ChunkReader& reader_;
  std::int64_t headerStart_;
};

// A candidate that is no header, or fails its checks: the search goes on after the mark's "-".
constexpr std::int64_t kResumeAfterFailure = 3;
// The reader knows levels 0, 1 and 2.
constexpr std::uint8_t kHighestLevel = 2;

// Level 2: the last-write time of extended header 0x41 when there is a usable one, else
// the Unix time of the base header. A 0x41 time that does not convert counts as absent.
void SetLevel2Times(TZipHeader& record, const LzhHeader& header) {
  TDateTime windowsTime = 0;
  if (header.lastWriteFileTime) {
    const auto converted = FileTimeToLocalDateTime(*header.lastWriteFileTime);
    if (converted) windowsTime = *converted;
  }
  record.DateTime = windowsTime != 0 ? windowsTime : UTCToLocal(UnixSecondsToDateTime(header.timeField));
  // The MS-DOS slot holds the encoding of the 0x41 time, also when that is 0.
  record.SetDosDateTime(DateTimeToDosDateTime(windowsTime));
}

// The method id and the level byte, when the bytes are at hand: a candidate they rule out is
// no header at all, whatever follows (the reader would say the same), and a crafted file
// can hold one every two bytes.
bool RuledOutAtOnce(const ChunkReader& reader, std::int64_t headerStart) {
  const std::span<const std::uint8_t> image = reader.Peek(headerStart, kLzhLevelOffset + 1);
  return !image.empty() && (!IsListedLzhMethodId(image) || image[kLzhLevelOffset] > kHighestLevel);
}

}  // namespace

std::int64_t LzhStep(ScanContext& scan, std::int64_t headerStart) {
  if (RuledOutAtOnce(scan.reader, headerStart)) return headerStart + kResumeAfterFailure;
  ChunkReaderHeaderSource source(scan.reader, headerStart);
  auto header = scan.lzhReader.Read(source, scan.thread.FCodePage);
  if (!header) {
    if (ReachedLevelChecks(header.error().error) && scan.mode == ScanMode::Undecided) {
      scan.mode = ScanMode::Lzh;
    }
    return headerStart + kResumeAfterFailure;
  }
  if (scan.mode == ScanMode::Undecided) scan.mode = ScanMode::Lzh;

  TZipHeader& record = scan.record;
  record.HeaderPos = headerStart;
  record.LzhHeader = header->image;
  record.SetUncompressedSize(header->uncompressedSize);
  record.Compressed = header->compressedSize;
  if (header->level == 2) {
    SetLevel2Times(record, *header);
  } else {
    record.SetDosDateTime(header->timeField);
  }
  record.FileName = std::move(header.value().fileName);
  scan.ReportEntry();
  return headerStart + header->DistanceToNextHeader();
}

}  // namespace velmor::scan_detail
