#include "scan/zip_thread.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <optional>

#include "scan/chunk_patterns.h"
#include "scan/scan_mode.h"
#include "scan/scan_steps.h"
#include "scan/zip_directory_walk.h"

namespace velmor {

namespace {

using scan_detail::ScanContext;

// A mark at file offset 0 or 1 has no room for a header before it.
constexpr std::int64_t kFirstPossibleLzhHeader = 2;

// Position over size, then times 100, cut toward zero; held inside int.
int ProgressPercent(std::int64_t position, std::int64_t size) {
  const double percent = static_cast<double>(position) / static_cast<double>(size) * 100;
  if (std::isnan(percent)) return 0;
  if (percent >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (percent <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(percent);
}

// How much of the chunk at `chunkStart` may hold a local header. Inside the archive's own
// central directory only central records count: a local-header signature from its start on
// (in a record's comment, name or extra field, or in the end record's comment) is no header
// until the scan has passed the directory's end, so it can neither be taken over the records
// nor carry the scan past them. A signature that begins before the directory still counts.
std::size_t LocalHeaderSearchLength(const ScanContext& scan, std::int64_t chunkStart, std::size_t chunkLength) {
  const std::optional<ZipCentralDirectory>& directory = scan.directory;
  if (!directory || directory->start >= directory->end || chunkStart >= directory->end) return chunkLength;
  if (chunkStart >= directory->start) return 0;
  const std::int64_t beforeDirectory =
      directory->start - chunkStart + static_cast<std::int64_t>(kLocalHeaderSignature.size()) - 1;
  return static_cast<std::size_t>(std::min(beforeDirectory, static_cast<std::int64_t>(chunkLength)));
}

// One step on the chunk at `chunkStart`: the next chunk's start, or nullopt when a short
// chunk without a match ends the scan. `ahead` holds the chunk and what follows it.
std::optional<std::int64_t> Step(ScanContext& scan, std::int64_t chunkStart, std::span<const std::uint8_t> ahead) {
  const std::size_t n = std::min(ahead.size(), TZipThread::kChunkSize);
  auto first = [&](ScanPattern pattern) { return scan.patterns.First(pattern, chunkStart, n, ahead); };
  // The LZH mark counts only when no "PK" pair, signature or not, comes before it.
  if (scan.mode != ScanMode::Zip) {
    const auto mark = first(ScanPattern::LzhMark);
    if (mark) {
      const auto pk = first(ScanPattern::PkPair);
      if (!pk || *mark < *pk) {
        const std::int64_t headerStart = *mark - static_cast<std::int64_t>(kLzhMarkOffset);
        if (headerStart < 0) return kFirstPossibleLzhHeader;
        return scan_detail::LzhStep(scan, headerStart);
      }
    }
  }
  // A local header wins over a central record wherever they are in the chunk (one inside the
  // archive's own directory is none, and so is one inside the name, extra field or comment of
  // central records that run from before it).
  if (scan.mode != ScanMode::Lzh) {
    std::optional<std::int64_t> local;
    if (const std::size_t length = LocalHeaderSearchLength(scan, chunkStart, n); length > 0) {
      local = scan.patterns.First(ScanPattern::LocalSignature, chunkStart, length, ahead);
    }
    const auto central = first(ScanPattern::CentralSignature);
    if (local && !(central && *central < *local && scan_detail::InsideCentralRecords(scan, *central, *local))) {
      scan.mode = ScanMode::Zip;
      return scan_detail::LocalHeaderStep(scan, *local);
    }
    if (central) {
      scan.mode = ScanMode::Zip;
      return scan_detail::CentralRecordStep(scan, *central);
    }
  }
  if (n < TZipThread::kChunkSize) return std::nullopt;
  return chunkStart + static_cast<std::int64_t>(TZipThread::kNoMatchAdvance);
}

}  // namespace

Result<ScanOutcome, ScanFailure> TZipThread::Execute() {
  auto source = FileByteSource::Open(FFileName);
  if (!source) return Failure{ScanFailure{ScanError::CannotOpen, source.error()}};
  ScanOutcome outcome = ExecuteOn(source.value());
  outcome.file = source.value().Identity();
  return outcome;
}

ScanOutcome TZipThread::ExecuteOn(ByteSource& source) {
  const std::int64_t size = source.Size();
  // Straight from the source: the scan has not asked for these bytes yet, so a read that
  // fails here ends the scan only when the scan gets there.
  const std::optional<ZipCentralDirectory> directory = FindZipCentralDirectory(
      size, [&source](std::int64_t offset, std::span<std::uint8_t> out) { return source.ReadAt(offset, out); });
  const ScanMode startMode = StartScanMode(FFileName, source, directory);
  if (directory && !FFullScanOnly) {
    if (auto listed = scan_detail::ListFromCentralDirectory(*this, source, *directory, startMode)) return *listed;
  }

  ChunkReader reader(source, std::max(FReadAheadSize, kChunkSize), std::max<std::size_t>(FSideReadSize, 1));
  ScanContext scan(*this, reader, startMode);
  scan.directory = directory;

  ScanOutcome outcome;
  std::int64_t chunkStart = 0;
  for (;;) {
    if (StopRequested()) {
      outcome.stoppedEarly = true;
      break;
    }
    const std::span<const std::uint8_t> ahead = reader.BytesAhead(chunkStart, kChunkSize);
    if (ahead.empty() || reader.AskedPastFailure()) break;
    scan.record.Clear();
    const std::optional<std::int64_t> next = Step(scan, chunkStart, ahead);
    if (!next || reader.AskedPastFailure()) break;
    chunkStart = *next;
    if (FOnProgress && !StopRequested()) FOnProgress(*this, ProgressPercent(chunkStart, size));
  }
  outcome.entriesReported = scan.entriesReported;
  outcome.recordsCutOff = scan.recordsCutOff;
  outcome.mode = scan.mode;
  outcome.readError = source.Failed();
  return outcome;
}

}  // namespace velmor
