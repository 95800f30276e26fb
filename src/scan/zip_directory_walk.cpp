#include "scan/zip_directory_walk.h"

#include <algorithm>

#include "core/byte_order.h"
#include "core/zip64_fields.h"
#include "core/zip_header.h"
#include "core/zip_local_header_search.h"
#include "scan/chunk_patterns.h"
#include "scan/source_window.h"
#include "scan/zip_entry_record.h"

namespace velmor::scan_detail {

namespace {

constexpr std::size_t kWindowSize = std::size_t{256} << 10;  // holds a record with the longest name
constexpr std::size_t kChunk = TZipThread::kChunkSize;
// A local header this close after the one before is read with the next ones in one large
// piece; one farther away (big entries in between) is read alone.
constexpr std::int64_t kDenseLocalGap = std::int64_t{64} << 10;
constexpr std::size_t kLoneLocalRead = 4096;
// Bytes of a signature that a search of the next piece must see again.
constexpr std::size_t kSignatureOverlap = kLocalHeaderSignature.size() - 1;

enum class Verdict { Same, Unlike, ReadFailed };

// In an undecided scan, an LZH mark before the first ZIP signature would be tried as a header
// (the mark counts when no "PK" comes before it in the chunk, and no ZIP signature does then).
Verdict CheckNoLzhMarkFirst(ByteSource& source, std::int64_t directoryStart) {
  SourceWindow window(source, kWindowSize);
  for (std::int64_t at = 0; at <= directoryStart;) {
    const std::span<const std::uint8_t> bytes = window.Bytes(at, kWindowSize);
    if (source.Failed()) return Verdict::ReadFailed;
    const auto local = FindPattern(ScanPattern::LocalSignature, bytes);
    const auto central = FindPattern(ScanPattern::CentralSignature, bytes);
    const std::size_t signature = std::min(local.value_or(bytes.size()), central.value_or(bytes.size()));
    if (FindPattern(ScanPattern::LzhMark, bytes.first(signature))) return Verdict::Unlike;
    if (signature < bytes.size()) return Verdict::Same;
    if (bytes.size() < kWindowSize) return Verdict::Unlike;  // the directory's signature is gone
    at += static_cast<std::int64_t>(bytes.size() - kSignatureOverlap);
  }
  return Verdict::Unlike;
}

class DirectoryWalk {
 public:
  enum class End { Done, Unlike, Stopped, ReadFailed };

  DirectoryWalk(TZipThread& thread, ByteSource& source, const ZipCentralDirectory& directory)
      : thread_(thread), source_(source), directory_(directory), records_(source, kWindowSize) {}

  // Whether the records follow one another from the directory's start to its end, each whole
  // in the file, as the full scan steps over them: the listing depends on nothing else the
  // full scan would see differently. Reads the directory only.
  End Check();
  // Reports the entries, reading their local headers. A read that fails now ends the listing
  // there, with the entries before it.
  End Report();
  std::int64_t Reported() const { return reported_; }

 private:
  // The record at `position`: its bytes from there (at least its fixed part and name), and
  // where the next one begins; nothing when the full scan would not step over it the same way.
  struct Record {
    std::span<const std::uint8_t> bytes;
    std::size_t nameEnd = 0;
    std::int64_t next = 0;
    std::span<const std::uint8_t> zip64Extra;  // the extra field, when the record needs it
    bool extraWhole = true;                    // a ZIP64 field the file cuts off is no field
  };
  std::optional<Record> RecordAt(std::int64_t position, End& end);
  std::span<const std::uint8_t> LocalHeaderBytes(SourceWindow& window, std::int64_t offset);
  void Progress(std::int64_t position);
  // The record at `position` (its fixed part and name) with its local header (cut short at
  // the end of the file).
  void Report(std::int64_t position, std::span<const std::uint8_t> central, std::span<const std::uint8_t> local,
              const ZipRecordValues& values, std::int64_t localPos);

  TZipThread& thread_;
  ByteSource& source_;
  const ZipCentralDirectory& directory_;
  SourceWindow records_;
  TZipHeader record_;
  std::int64_t reported_ = 0;
  std::int64_t previousLocal_ = -1;
  int lastPercent_ = -1;
};

std::optional<DirectoryWalk::Record> DirectoryWalk::RecordAt(std::int64_t position, End& end) {
  // The chunk the full scan reads from this record on: a read that fails in it ends the full
  // scan there, so it must leave this archive to the full scan too.
  std::span<const std::uint8_t> bytes = records_.Bytes(position, kChunk);
  end = End::ReadFailed;
  if (source_.Failed()) return std::nullopt;
  end = End::Unlike;
  if (bytes.size() < kZipCentralHeaderSize ||
      !std::equal(kCentralHeaderSignature.begin(), kCentralHeaderSignature.end(), bytes.begin())) {
    return std::nullopt;
  }
  const std::size_t nameLength = le::Load16(bytes.data() + kCentralNameLengthOffset);
  const std::size_t extraLength = le::Load16(bytes.data() + kCentralExtraLengthOffset);
  const std::size_t commentLength = le::Load16(bytes.data() + kCentralCommentLengthOffset);
  const std::int64_t whole =
      static_cast<std::int64_t>(kZipCentralHeaderSize + nameLength + extraLength + commentLength);
  // A record the end of the file cuts off is the full scan's to tell of.
  if (position + whole > source_.Size()) return std::nullopt;
  Record record;
  record.nameEnd = kZipCentralHeaderSize + nameLength;
  // The full scan steps over a record without a name by its fixed part only.
  record.next = position + (nameLength > 0 ? whole : static_cast<std::int64_t>(kZipCentralHeaderSize));
  if (nameLength > 0 && bytes.size() < record.nameEnd) {
    bytes = records_.Bytes(position, record.nameEnd);
    end = End::ReadFailed;
    if (source_.Failed()) return std::nullopt;
    end = End::Unlike;
    if (bytes.size() < record.nameEnd) return std::nullopt;  // the full scan would read zeros past the end
  }
  if (nameLength > 0 && CentralRecordNeedsZip64(bytes.first<kZipCentralHeaderSize>())) {
    const std::size_t extraEnd = record.nameEnd + extraLength;
    if (bytes.size() < extraEnd) {
      bytes = records_.Bytes(position, extraEnd);
      end = End::ReadFailed;
      if (source_.Failed()) return std::nullopt;
    }
    record.extraWhole = bytes.size() >= extraEnd;
    if (record.extraWhole) record.zip64Extra = bytes.subspan(record.nameEnd, extraLength);
  }
  record.bytes = bytes;
  return record;
}

std::span<const std::uint8_t> DirectoryWalk::LocalHeaderBytes(SourceWindow& window, std::int64_t offset) {
  const bool dense = previousLocal_ >= 0 && offset > previousLocal_ && offset - previousLocal_ <= kDenseLocalGap;
  previousLocal_ = offset;
  return window.Bytes(offset, kZipLocalHeaderSize, dense ? window.Capacity() : kLoneLocalRead);
}

void DirectoryWalk::Progress(std::int64_t position) {
  // By the position in the directory. The check says nothing: when it leaves the archive to
  // the full scan, the full scan's progress is all there is.
  const double done = std::clamp(
      static_cast<double>(position - directory_.start) / static_cast<double>(directory_.end - directory_.start), 0.0,
      1.0);
  const int percent = static_cast<int>(done * 100);
  if (percent == lastPercent_ || !thread_.FOnProgress || thread_.StopRequested()) return;
  lastPercent_ = percent;
  thread_.FOnProgress(thread_, percent);
}

void DirectoryWalk::Report(std::int64_t position, std::span<const std::uint8_t> central,
                           std::span<const std::uint8_t> local, const ZipRecordValues& values, std::int64_t localPos) {
  // Only this walk fills the record: its LZH image and exact time stay zero.
  FillZipEntryRecord(record_, position, central.first<kZipCentralHeaderSize>(), central.subspan(kZipCentralHeaderSize),
                     values, localPos, local);
  ++reported_;
  if (thread_.FOnItem) thread_.FOnItem(thread_, record_);
}

DirectoryWalk::End DirectoryWalk::Check() {
  End end = End::Done;
  for (std::int64_t position = directory_.start; position < directory_.end;) {
    if (thread_.StopRequested()) return End::Stopped;
    const auto record = RecordAt(position, end);
    if (!record) return end;
    position = record->next;
  }
  return End::Done;
}

DirectoryWalk::End DirectoryWalk::Report() {
  SourceWindow locals(source_, kWindowSize);
  End end = End::Done;
  for (std::int64_t position = directory_.start; position < directory_.end;) {
    if (thread_.StopRequested()) return End::Stopped;
    // Unlike the check's now when the file changed in between: the listing ends there.
    const auto record = RecordAt(position, end);
    if (!record) return end;
    if (record->nameEnd > kZipCentralHeaderSize) {
      const std::span<const std::uint8_t> bytes = record->bytes;
      const auto values = record->extraWhole
                              ? CentralRecordValues(bytes.first<kZipCentralHeaderSize>(), record->zip64Extra)
                              : std::nullopt;
      if (values) {
        // As the full scan finds it; a header the file cuts off is taken as far as it goes.
        std::span<const std::uint8_t> local;
        const LocalHeaderFound found =
            FindZipLocalHeader(values->localHeaderOffset, directory_.shift, [&](std::int64_t at) {
              local = LocalHeaderBytes(locals, at);
              return LocalHeaderRead{local, static_cast<bool>(source_.Failed())};
            });
        if (found.readFailed) return End::ReadFailed;
        if (found.position) Report(position, bytes.first(record->nameEnd), local, *values, *found.position);
      }
    }
    position = record->next;
    Progress(position);
  }
  return End::Done;
}

}  // namespace

std::optional<ScanOutcome> ListFromCentralDirectory(TZipThread& thread, ByteSource& source,
                                                    const ZipCentralDirectory& directory, ScanMode startMode) {
  if (startMode == ScanMode::Lzh || directory.start >= directory.end || source.Failed()) return std::nullopt;
  if (startMode == ScanMode::Undecided && CheckNoLzhMarkFirst(source, directory.start) != Verdict::Same) {
    return std::nullopt;
  }
  DirectoryWalk walk(thread, source, directory);
  ScanOutcome outcome;
  outcome.mode = ScanMode::Zip;
  outcome.fromDirectory = true;
  switch (walk.Check()) {
    case DirectoryWalk::End::Done:
      break;
    case DirectoryWalk::End::Stopped:
      outcome.stoppedEarly = true;
      return outcome;
    case DirectoryWalk::End::Unlike:
    case DirectoryWalk::End::ReadFailed:
      return std::nullopt;
  }
  outcome.stoppedEarly = walk.Report() == DirectoryWalk::End::Stopped;
  outcome.entriesReported = walk.Reported();
  outcome.readError = source.Failed();
  return outcome;
}

}  // namespace velmor::scan_detail
