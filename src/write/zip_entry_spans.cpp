#include "write/zip_entry_spans.h"

#include <algorithm>
#include <array>
#include <limits>

#include "core/byte_order.h"
#include "core/zip64_fields.h"
#include "core/zip_local_header_search.h"
#include "write/zip_entry_records.h"

namespace velmor {

namespace {

constexpr std::int64_t kNoRecord = -1;
constexpr std::int64_t kFarEnd = std::numeric_limits<std::int64_t>::max();

struct Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t centralPos = kNoRecord;  // kNoRecord: a part of the file that is no entry
};

// `a + b`, held at the largest position when a lying size would overflow it.
std::int64_t Advance(std::int64_t a, std::uint64_t b) {
  const auto room = static_cast<std::uint64_t>(kFarEnd - a);
  return b >= room ? kFarEnd : a + static_cast<std::int64_t>(b);
}

// Reads `out` at `at`: false when the bytes lie (partly) past the end of the file, where a
// lying size or offset may lead. A short read inside the file is a failure: a span missed
// would let a copied header through.
class SpanReader {
 public:
  SpanReader(ArchiveFile& file, std::int64_t fileSize) : file_(file), fileSize_(fileSize) {}

  std::int64_t fileSize() const { return fileSize_; }

  Result<bool, EntryFailure> Read(std::int64_t headerPos, std::int64_t at, std::span<std::uint8_t> out) {
    if (at < 0 || at > fileSize_ || static_cast<std::uint64_t>(fileSize_ - at) < out.size()) return false;
    if (const FileStatus read = file_.ReadAt(at, out); !read) {
      return FailEntry(EntryWriteError::IoFailed, headerPos, read.error());
    }
    return true;
  }

 private:
  ArchiveFile& file_;
  std::int64_t fileSize_;
};

// The end of an entry whose local header, read into `local`, lies at `localPos`.
Result<std::int64_t, EntryFailure> EntryEnd(SpanReader& reader, std::int64_t headerPos, std::int64_t localPos,
                                            std::span<const std::uint8_t, kZipLocalHeaderSize> local,
                                            std::uint64_t compressedSize, std::vector<std::uint8_t>& extra) {
  const std::size_t nameLength = le::Load16(local.data() + kLocalNameLengthOffset);
  const std::size_t extraLength = le::Load16(local.data() + kLocalExtraLengthOffset);
  const std::int64_t extraStart = localPos + static_cast<std::int64_t>(kZipLocalHeaderSize + nameLength);
  const std::int64_t dataEnd = Advance(extraStart + static_cast<std::int64_t>(extraLength), compressedSize);
  if (!(le::Load16(local.data() + kLocalFlagsOffset) & kZipFlagDataDescriptor) || dataEnd == kFarEnd) return dataEnd;
  // The descriptor's sizes are 8 bytes wide when the local header has a ZIP64 field.
  extra.resize(extraLength);
  auto readExtra = reader.Read(headerPos, extraStart, extra);
  if (!readExtra) return Failure{readExtra.error()};
  const std::size_t sizeWidth = *readExtra && HasZip64Field(extra) ? 8 : 4;
  std::array<std::uint8_t, 4> signature{};
  auto readSignature = reader.Read(headerPos, dataEnd, signature);
  if (!readSignature) return Failure{readSignature.error()};
  const bool hasSignature = *readSignature && signature == kDataDescriptorSignature;
  return Advance(dataEnd, (hasSignature ? 4 : 0) + 4 + 2 * sizeWidth);
}

// Where "PK\1\2" begins inside the directory, read a block at a time.
Result<std::vector<std::int64_t>, EntryFailure> CentralSignaturesIn(SpanReader& reader,
                                                                    const ZipCentralDirectory& directory) {
  constexpr std::int64_t kBlock = 1 << 16;
  constexpr auto kOverlap = static_cast<std::int64_t>(kCentralHeaderSignature.size() - 1);
  std::vector<std::int64_t> positions;
  std::vector<std::uint8_t> block;
  for (std::int64_t from = directory.start; from < directory.end; from += kBlock) {
    // A signature that begins in this block may end in the next.
    const std::int64_t length = std::min(kBlock + kOverlap, reader.fileSize() - from);
    block.resize(static_cast<std::size_t>(length));
    auto read = reader.Read(from, from, block);
    if (!read) return Failure{read.error()};
    const auto blockEnd = std::min<std::int64_t>(kBlock, directory.end - from);
    for (auto at = block.begin();; ++at) {
      at = std::search(at, block.end(), kCentralHeaderSignature.begin(), kCentralHeaderSignature.end());
      if (at == block.end() || at - block.begin() >= blockEnd) break;
      positions.push_back(from + (at - block.begin()));
    }
  }
  return positions;
}

}  // namespace

Result<ZipEntrySpans, EntryFailure> ZipEntrySpans::Read(ArchiveFile& file, std::int64_t fileSize,
                                                        const ZipCentralDirectory& directory) {
  std::vector<Span> spans;
  // The directory, the end records and anything after them hold no entry's header; nor does
  // a prefix the offsets leave out (a stub in front).
  spans.push_back({directory.start, kFarEnd, kNoRecord});
  if (directory.shift > 0) spans.push_back({0, directory.shift, kNoRecord});

  SpanReader reader(file, fileSize);
  std::vector<std::uint8_t> extra;
  std::array<std::uint8_t, kZipCentralHeaderSize> fixed{};
  std::array<std::uint8_t, kZipLocalHeaderSize> local{};
  // Every central-record signature in the directory counts, not only the records a walk from
  // record to record reaches: a listing that fell back to searching the file finds those
  // too, and a record too many can only refuse, never write.
  auto positions = CentralSignaturesIn(reader, directory);
  if (!positions) return Failure{positions.error()};
  for (const std::int64_t recordPos : *positions) {
    auto read = reader.Read(recordPos, recordPos, fixed);
    if (!read) return Failure{read.error()};
    if (!*read) continue;
    const std::size_t nameLength = le::Load16(fixed.data() + kCentralNameLengthOffset);
    const std::size_t extraLength = le::Load16(fixed.data() + kCentralExtraLengthOffset);
    extra.clear();
    if (CentralRecordNeedsZip64(fixed)) {
      extra.resize(extraLength);
      const std::int64_t extraAt = recordPos + static_cast<std::int64_t>(kZipCentralHeaderSize + nameLength);
      auto readExtra = reader.Read(recordPos, extraAt, extra);
      if (!readExtra) return Failure{readExtra.error()};
      if (!*readExtra) continue;
    }
    const auto values = CentralRecordValues(fixed, extra);
    if (!values) continue;
    std::optional<EntryFailure> failed;
    const LocalHeaderFound found = FindZipLocalHeader(values->localHeaderOffset, directory.shift, [&](std::int64_t at) {
      auto readLocal = reader.Read(recordPos, at, local);
      if (!readLocal) {
        failed = readLocal.error();
        return LocalHeaderRead{{}, true};
      }
      // A header the file cuts off is none.
      return LocalHeaderRead{*readLocal ? std::span<const std::uint8_t>(local) : std::span<const std::uint8_t>(),
                             false};
    });
    if (found.readFailed) return Failure{*failed};
    const std::optional<std::int64_t> localPos = found.position;
    if (!localPos) continue;  // no header to write, nothing of it to cover
    auto end = EntryEnd(reader, recordPos, *localPos, local, values->compressedSize, extra);
    if (!end) return Failure{end.error()};
    spans.push_back({*localPos, *end, recordPos});
  }

  // In the order of the file: a header lies inside another entry when a span that starts
  // before it ends after it, that is when the farthest end reached before it lies past it.
  // Spans that start at one place (records that share a header) do not cover each other.
  std::ranges::sort(spans, {}, &Span::start);
  ZipEntrySpans found;
  std::int64_t farthestBefore = 0;
  for (std::size_t first = 0; first < spans.size();) {
    std::size_t next = first;
    std::int64_t farthestHere = farthestBefore;
    for (; next < spans.size() && spans[next].start == spans[first].start; ++next) {
      if (spans[next].centralPos != kNoRecord && farthestBefore > spans[next].start) {
        found.coveredRecords_.push_back(spans[next].centralPos);
      }
      farthestHere = std::max(farthestHere, spans[next].end);
    }
    farthestBefore = farthestHere;
    first = next;
  }
  std::ranges::sort(found.coveredRecords_);
  return found;
}

bool ZipEntrySpans::LocalHeaderCovered(std::int64_t headerPos) const {
  return std::ranges::binary_search(coveredRecords_, headerPos);
}

}  // namespace velmor
