// The change command on hostile bytes. The input is an archive followed by a 6-byte trailer
// that picks the time, the scan name and the DOS-only option. Every listed entry is changed,
// one call per entry on an in-memory copy, checked against its listing, and after each call:
// - a written entry changed only bytes that a time change may touch (rewritable_bytes.h),
//   holds the picked time in every value an extractor reads, names the time fields it keeps
//   of its own exactly when it has some, reports the time its fields now encode, and a second
//   change of it changes nothing;
// - an entry not written changed no byte at all, and was refused for a reason that a listed,
//   untouched entry can have (out of range, Unix overflow, encrypted with a descriptor).
// At the end the archive is scanned again and must list the same entries (positions, names,
// sizes), every written one with the reported time and every other one exactly as before,
// except where a rewritten byte changes what the scanner sees besides that entry's time
// (see RescanMayDiffer). The same change, made whole through the rollback journal, is also
// stopped after a number of file changes the input picks, as a killed process leaves it:
// the next open must bring the archive back as it was or as changed.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/byte_order.h"
#include "core/code_page.h"
#include "core/entry_row.h"
#include "core/lzh_header_reader.h"
#include "core/time_stamps.h"
#include "core/zip_central_directory.h"
#include "fuzz_check.h"
#include "memory_archive_file.h"
#include "rewritable_bytes.h"
#include "stopping_disk.h"
#include "write/entry_changer.h"
#include "write/entry_time_change.h"
#include "write/journaled_archive.h"

namespace velmor::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// --- the trailer ----------------------------------------------------------------------------
constexpr std::size_t kTrailerSize = 6;
constexpr std::uint8_t kDosOnlyFlag = 0x01;
constexpr int kNameShift = 1;  // two bits: kScanNames index (3 counts as the last)
constexpr std::uint8_t kEdgeFlag = 0x08;
constexpr int kEdgeShift = 4;  // three bits: index into the edge times

struct Trailer {
  TDateTime picked = 0;
  bool dosOnly = false;
  const char* name = kScanNames[0];
};

TDateTime LocalFromUnix(std::int64_t seconds) { return UTCToLocal(UnixSecondsToDateTime(seconds)); }

// Times where encodings change: the first and last pickable seconds, the signed and the
// unsigned 32-bit Unix limits.
TDateTime EdgeTime(int index, TDateTime first, TDateTime last) {
  constexpr std::int64_t kSigned32Max = 0x7FFF'FFFF;
  switch (index) {
    case 0:
      return first;
    case 1:
      return last;
    case 2:
      return LocalFromUnix(kSigned32Max);
    case 3:
      return LocalFromUnix(kSigned32Max + 1);
    case 4:
      return LocalFromUnix(kUnixFieldMax);
    case 5:
      return LocalFromUnix(kUnixFieldMax + 1);
    case 6:
      return LocalFromUnix(kUnixFieldMax - 1) + 0.5 / 86400;
    default:
      return first + 0.999 / 86400;
  }
}

Trailer ReadTrailer(std::span<const std::uint8_t> t) {
  static const TDateTime first = *EncodeDateTime(1980, 1, 1, 0, 0, 0, 0);
  static const TDateTime last = *EncodeDateTime(2107, 12, 31, 23, 59, 59, 0);
  Trailer trailer;
  const std::uint8_t flags = t[5];
  trailer.dosOnly = (flags & kDosOnlyFlag) != 0;
  trailer.name = kScanNames[std::min<std::size_t>((flags >> kNameShift) & 3, std::size(kScanNames) - 1)];
  if ((flags & kEdgeFlag) != 0) {
    trailer.picked = EdgeTime((flags >> kEdgeShift) & 7, first, last);
  } else {
    const auto span = static_cast<std::uint64_t>(std::llround((last - first) * 86400)) + 1;
    const std::uint64_t seconds = *le::Read32(t, 0) % span;
    const double millis = std::min(t[4] * 4, 999);
    trailer.picked = first + (static_cast<double>(seconds) + millis / 1000) / 86400;
  }
  return trailer;
}

// --- what the listing shows ----------------------------------------------------------------
// A signature, the CRC-32 and two 8-byte sizes.
constexpr std::int64_t kLongestDescriptor = 24;

bool IsZipEntry(const TZipHeader& e) { return e.CentralHeader[0] == 'P' && e.CentralHeader[1] == 'K'; }

std::optional<std::int64_t> ShownMillis(const TZipHeader& e) {
  TDateTime shown = e.DateTime;
  if (shown == 0) {
    const auto dos = DosDateTimeToDateTime(e.DosDateTime());
    if (!dos) return std::nullopt;
    shown = *dos;
  }
  return std::llround(shown * 86400000.0);
}

std::int64_t Millis(TDateTime t) { return std::llround(t * 86400000.0); }

// --- why a rescan may list differently ---------------------------------------------------------
bool IsPair(std::span<const std::uint8_t> b, std::size_t i, char x, char y) {
  return i + 1 < b.size() && b[i] == static_cast<std::uint8_t>(x) && b[i + 1] == static_cast<std::uint8_t>(y);
}

// The patterns the scanner searches chunks for: "-l", "PK", and which "PK" start signatures.
constexpr std::uint8_t kLzhMarkFound = 1, kPkPairFound = 2, kCentralSignatureFound = 4, kLocalSignatureFound = 8;

std::uint8_t PatternsAt(std::span<const std::uint8_t> b, std::size_t i) {
  std::uint8_t found = 0;
  if (IsPair(b, i, '-', 'l')) found |= kLzhMarkFound;
  if (IsPair(b, i, 'P', 'K')) {
    found |= kPkPairFound;
    if (IsPair(b, i + 2, 1, 2)) found |= kCentralSignatureFound;
    if (IsPair(b, i + 2, 3, 4)) found |= kLocalSignatureFound;
  }
  return found;
}

// What the scanner's step decides from an LZH candidate: accepted and how far it jumps, or
// refused and whether the refusal still settles the scan mode.
std::pair<int, std::int64_t> LzhVerdict(std::span<const std::uint8_t> b, std::size_t at) {
  const auto header = ParseLzhHeader(b.subspan(at), CodePage::Cp932());
  if (header) return {1, header->DistanceToNextHeader()};
  return {ReachedLevelChecks(header.error().error) ? 2 : 0, 0};
}

// The fields a ZIP signature step reads to decide and to jump: for a local header its sizes
// and lengths, for a central record its lengths, its local offset and whether that offset
// holds a local signature.
std::array<std::uint64_t, 5> ZipVerdict(std::span<const std::uint8_t> b, std::size_t at) {
  auto get = [&b](std::uint64_t i, int n) {
    std::uint64_t v = 0;
    for (int k = n - 1; k >= 0; --k) v = v << 8 | (i + k < b.size() ? b[i + k] : 0);
    return v;
  };
  if ((PatternsAt(b, at) & kLocalSignatureFound) != 0) {
    return {get(at + kLocalCompressedSizeOffset, 4), get(at + kLocalNameLengthOffset, 2),
            get(at + kLocalExtraLengthOffset, 2), 0, 0};
  }
  const std::uint64_t local = get(at + kCentralLocalOffsetOffset, 4);
  return {get(at + kCentralNameLengthOffset, 2), get(at + kCentralExtraLengthOffset, 2),
          get(at + kCentralCommentLengthOffset, 2), local,
          static_cast<std::uint64_t>(local + 4 <= b.size() && (PatternsAt(b, local) & kLocalSignatureFound) != 0)};
}

enum class Relaxed { No, SharedBytes, Patterns, Candidate };

// A rewritten byte can change more than the time of its own entry only by being read for
// another purpose: where headers share bytes (crafted central records pointing into each
// other, one local header for two central records), where a new time forms or breaks a
// pattern that chunks are searched for ("PK" before "-l" passes an LZH chunk over, "PK\3\4"
// takes precedence over "PK\1\2"), and where a signature that is no listed header reads
// rewritten bytes as its sizes or checks. Real archives have none of these; in them the
// listing must come out the same.
Relaxed RescanMayDiffer(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                        const std::vector<TZipHeader>& listed, std::int64_t prefixShift) {
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) changed.push_back(i);
  }
  if (changed.empty()) return Relaxed::No;
  std::vector<int> owners(before.size(), 0);
  for (const TZipHeader& e : listed) {
    for (const auto& [from, end] : EntryFootprint(before, e.HeaderPos, prefixShift)) {
      for (std::int64_t i = from; i < end; ++i) ++owners[static_cast<std::size_t>(i)];
    }
  }
  for (const std::size_t i : changed) {
    if (owners[i] != 1) return Relaxed::SharedBytes;
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (PatternsAt(before, i) != PatternsAt(after, i)) return Relaxed::Patterns;
  }
  std::vector<std::int64_t> positions;
  for (const TZipHeader& e : listed) positions.push_back(e.HeaderPos);
  const std::size_t lastChanged = changed.back();
  for (std::size_t i = 0; i <= lastChanged && i < before.size(); ++i) {
    const std::uint8_t p = PatternsAt(before, i);
    if ((p & kLzhMarkFound) != 0 && i >= kLzhMarkOffset &&
        !std::binary_search(positions.begin(), positions.end(), std::int64_t(i - kLzhMarkOffset)) &&
        LzhVerdict(before, i - kLzhMarkOffset) != LzhVerdict(after, i - kLzhMarkOffset)) {
      return Relaxed::Candidate;
    }
    if ((p & (kCentralSignatureFound | kLocalSignatureFound)) != 0 && ZipVerdict(before, i) != ZipVerdict(after, i))
      return Relaxed::Candidate;
  }
  return Relaxed::No;
}

// Whether the value at `at` encodes the picked time.
bool HoldsPicked(std::span<const std::uint8_t> bytes, const TimeValueAt& at, const PickedTime& picked) {
  const auto offset = static_cast<std::size_t>(at.offset);
  switch (at.holds) {
    case TimeHolds::Dos:
      return le::Read32(bytes, offset) == picked.dos;
    case TimeHolds::Unix32:
      return le::Read32(bytes, offset) == picked.Unix32();
    case TimeHolds::FileTime64:
      return le::Read64(bytes, offset) == picked.fileTime;
  }
  return false;
}

// --- statistics for the replay program ---------------------------------------------------------
struct Tally {
  std::map<const char*, long> counts;
  ~Tally() {
    if (std::getenv("VELMOR_FUZZ_TALLY") == nullptr) return;
    for (const auto& [what, count] : counts) std::fprintf(stderr, "tally %s: %ld\n", what, count);
  }
};
Tally tally;

// --- a change stopped at any point ---------------------------------------------------------
constexpr const char* kJournalName = "a.zip.velmor-journal";
constexpr FileIdentity kArchiveIdentity{1, 1, 0, 0};

// Every listed entry changed at once through the journal, the files taking `budget` changes;
// the files as the change left them.
std::map<std::string, StoredFile> ChangeAll(const Bytes& archive, const std::vector<std::int64_t>& positions,
                                            const PickedTime& picked, const ChangeOptions& options,
                                            ChangeBudget& budget) {
  StoppingFolder folder(budget);
  {
    StoppingFile file(std::make_shared<StoredFile>(StoredFile{archive, {}}), budget, kArchiveIdentity);
    auto change = JournaledArchive::Start(folder, kJournalName, file, {});
    if (change) {
      EntryChanger changer(change.value()->file(), picked, options);
      changer.Change(positions);
    }
    // The change ends here, committed or (its files stopped) left as a kill leaves it.
    if (change) (void)change.value()->Commit();
    std::map<std::string, StoredFile> files = folder.Files();
    Bytes after(archive.size());
    (void)file.ReadAt(0, after);
    files["a.zip"] = StoredFile{after, {}};
    return files;
  }
}

// A change stopped after any number of file changes comes back, at the next open, as the
// archive was or as the whole change makes it, with no journal left beside it.
void CheckStoppedChange(const Bytes& archive, const std::vector<std::int64_t>& positions, const PickedTime& picked,
                        const ChangeOptions& options, std::uint64_t seed) {
  ChangeBudget whole;
  const auto finished = ChangeAll(archive, positions, picked, options, whole);
  const Bytes& changed = finished.at("a.zip").bytes;
  VELMOR_FUZZ_CHECK(!finished.contains(kJournalName));
  ChangeBudget stopped;
  stopped.left = static_cast<std::int64_t>(seed % static_cast<std::uint64_t>(whole.used + 1));
  auto left = ChangeAll(archive, positions, picked, options, stopped);
  ChangeBudget unlimited;
  StoppingFolder folder(unlimited);
  for (const auto& [name, file] : left) {
    if (name != "a.zip") folder.Put(name, file);
  }
  StoppingFile file(std::make_shared<StoredFile>(left.at("a.zip")), unlimited, kArchiveIdentity);
  ChangeSetup reading;
  reading.write = false;
  auto reopened = JournaledArchive::Start(folder, kJournalName, file, reading);
  VELMOR_FUZZ_CHECK(reopened.ok());
  (void)reopened.value()->Commit();
  Bytes now(archive.size());
  VELMOR_FUZZ_CHECK(file.ReadAt(0, now).ok());
  VELMOR_FUZZ_CHECK(now == archive || now == changed);
  VELMOR_FUZZ_CHECK(!folder.Files().contains(kJournalName));
  ++tally.counts[now == archive ? "stopped change: back as it was" : "stopped change: as changed"];
}

}  // namespace
}  // namespace velmor::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "Asia/Tokyo", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmor;
  using namespace velmor::fuzz;
  if (size < kTrailerSize) return 0;
  const std::span<const std::uint8_t> archive(data, size - kTrailerSize);
  const Trailer trailer = ReadTrailer(std::span<const std::uint8_t>(data + archive.size(), kTrailerSize));
  const Listing listed = ScanBytes(archive, trailer.name);
  if (listed.entries.empty()) return 0;
  // Where the archive's end record puts a prefix its offsets leave out: the oracle is given it.
  const auto directory = FindZipCentralDirectory(
      static_cast<std::int64_t>(archive.size()), [&](std::int64_t offset, std::span<std::uint8_t> out) -> std::size_t {
        if (offset < 0 || static_cast<std::size_t>(offset) >= archive.size()) return 0;
        const std::size_t n = std::min(out.size(), archive.size() - static_cast<std::size_t>(offset));
        std::copy_n(archive.begin() + offset, n, out.begin());
        return n;
      });
  const std::int64_t prefixShift = directory ? directory->shift : 0;

  const PickedTime values = MakePickedTime(trailer.picked);
  const bool pickable = IsPickableTime(trailer.picked);
  ChangeOptions options;
  options.write.dosOnly = trailer.dosOnly;
  FuzzArchiveFile file(Bytes(archive.begin(), archive.end()));
  std::map<std::int64_t, TDateTime> written;
  // Where each listed ZIP entry's data lies (with a directory to trust): a local header
  // inside another entry's is a copy, which no change may write. A refusal may also rest on a
  // record the listing leaves out (one without a name, say): every central-record signature
  // in the directory whose local header is there, with room for the longest descriptor.
  std::vector<ByteRange> listedSpans;
  std::vector<ByteRange> recordSpans;
  if (directory) {
    for (const TZipHeader& entry : listed.entries) {
      if (IsZipEntry(entry)) listedSpans.push_back(ZipEntryDataSpan(archive, entry.HeaderPos, prefixShift));
    }
    for (std::int64_t at = directory->start; at + 4 <= directory->end; ++at) {
      const auto p = static_cast<std::size_t>(at);
      if (archive[p] != 'P' || archive[p + 1] != 'K' || archive[p + 2] != 1 || archive[p + 3] != 2) continue;
      const ByteRange span = ZipEntryDataSpan(archive, at, prefixShift);
      const auto local = static_cast<std::size_t>(span.first);
      if (span.first >= 0 && local + 4 <= archive.size() && archive[local] == 'P' && archive[local + 1] == 'K' &&
          archive[local + 2] == 3 && archive[local + 3] == 4) {
        recordSpans.push_back({span.first, std::min(span.second, INT64_MAX / 4) + kLongestDescriptor});
      }
    }
  }
  auto inside = [&](const std::vector<ByteRange>& spans, std::int64_t pos) {
    const std::int64_t local = ZipEntryDataSpan(archive, pos, prefixShift).first;
    return std::ranges::any_of(spans, [&](const ByteRange& span) {
      return span.first < local && local < std::min(span.second, INT64_MAX / 4);
    });
  };

  for (const TZipHeader& entry : listed.entries) {
    const std::int64_t pos = entry.HeaderPos;
    const Bytes before = file.bytes();
    // Untouched: no earlier write of this run landed in the entry's bytes.
    bool untouched = true;
    for (const auto& [from, end] : EntryFootprint(archive, pos, prefixShift)) {
      untouched = untouched && std::equal(archive.begin() + from, archive.begin() + end, before.begin() + from);
    }
    const std::vector<bool> allowed = RewritableBytes(before, pos, trailer.dosOnly, prefixShift);
    // As the window and the command line change entries: each checked against its listing.
    ListedArchive single;
    single.entries.push_back(ListedEntryOf(entry));
    const auto outcomes = ChangeEntryTimes(file, single, trailer.picked, options);
    VELMOR_FUZZ_CHECK(outcomes.size() == 1 && outcomes[0].headerPos == pos);
    const Bytes& after = file.bytes();
    VELMOR_FUZZ_CHECK(after.size() == before.size());
    const EntryResult& stored = outcomes[0].stored;
    if (!stored) {
      const EntryWriteError kind = stored.error().kind;
      ++tally.counts[untouched ? "entry refused" : "entry refused after an overlapping write"];
      VELMOR_FUZZ_CHECK(after == before);
      VELMOR_FUZZ_CHECK(kind != EntryWriteError::IoFailed && kind != EntryWriteError::HalfWritten);
      VELMOR_FUZZ_CHECK(pickable || kind == EntryWriteError::PickedTimeOutOfRange);
      VELMOR_FUZZ_CHECK(kind != EntryWriteError::UnixTimeOverflow || !values.FitsUnixField());
      if (untouched && std::getenv("VELMOR_FUZZ_TALLY") != nullptr) {
        std::fprintf(stderr, "entry at %lld refused: %d\n", static_cast<long long>(pos), static_cast<int>(kind));
      }
      if (untouched) {
        // The scanner accepted this header as it still stands: the writer must find it there
        // and agree on its checks (for LZH the same reader decides both). It may still refuse,
        // safely, a ZIP entry whose record runs past the end of the file (the scanner reads
        // zeros there) or whose local header carries another name than its central record (the
        // scanner looks at the signature only).
        const bool zip = FormatOf(entry) == EntryFormat::Zip;
        VELMOR_FUZZ_CHECK(
            kind == EntryWriteError::PickedTimeOutOfRange || kind == EntryWriteError::UnixTimeOverflow ||
            kind == EntryWriteError::ZipEncryptedWithDescriptor || kind == EntryWriteError::ZipLocalNameMismatch ||
            (zip && kind == EntryWriteError::ZipLocalHeaderOverlaps && directory &&
             (inside(recordSpans, pos) || ZipEntryDataSpan(archive, pos, prefixShift).first >= directory->start ||
              ZipEntryDataSpan(archive, pos, prefixShift).first < directory->shift)) ||
            (zip && kind == EntryWriteError::HeaderPastEndOfFile && HeaderRunsPastEnd(before, pos, prefixShift)));
        if (kind == EntryWriteError::HeaderPastEndOfFile) ++tally.counts["listed entry refused: past the end"];
      }
      continue;
    }
    ++tally.counts["entry written"];
    VELMOR_FUZZ_CHECK(pickable);
    if (IsZipEntry(entry)) VELMOR_FUZZ_CHECK(!inside(listedSpans, pos));
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] != before[i]) VELMOR_FUZZ_CHECK(allowed[i]);
    }
    VELMOR_FUZZ_CHECK(*stored == values.dosShown || *stored == values.unixShown);
    written[pos] = *stored;
    // Every time an extractor reads now holds the picked one, and the entry names the times it
    // keeps of its own exactly when there are some.
    const EntryTimeValues expected = ExtractorTimeValues(before, pos, trailer.dosOnly, prefixShift);
    VELMOR_FUZZ_CHECK(outcomes[0].leftAlone.empty() == !expected.keepsTimeOfItsOwn);
    if (expected.keepsTimeOfItsOwn) ++tally.counts["entry written, keeps a time of its own"];
    // Not where a crafted ZIP entry's local header overlaps its own central record: the second
    // record written may overwrite the first one's values.
    const std::vector<ByteRange> own = EntryFootprint(before, pos, prefixShift);
    const bool selfOverlap = own.size() == 2 && own[0].first < own[1].second && own[1].first < own[0].second;
    if (!selfOverlap) {
      for (const TimeValueAt& value : expected.values) VELMOR_FUZZ_CHECK(HoldsPicked(after, value, values));
    }
    // Written again, the entry already holds every value: no byte changes. Not where a crafted
    // ZIP entry's local header overlaps its own central record: the central time may then be
    // the local header's extra length, and the second reading finds another header.
    if (selfOverlap) {
      ++tally.counts["entry overlaps itself: not written again"];
      continue;
    }
    const Bytes once = after;
    const auto again = ChangeEntryTimes(file, single, trailer.picked, options);
    VELMOR_FUZZ_CHECK(again[0].stored && *again[0].stored == *stored);
    VELMOR_FUZZ_CHECK(file.bytes() == once);
  }

  // The same change stopped at a point the input picks, then the next open.
  std::vector<std::int64_t> positions;
  for (const TZipHeader& entry : listed.entries) positions.push_back(entry.HeaderPos);
  std::uint64_t seed = 0;
  for (std::size_t i = 0; i < size; ++i) seed = seed * 131 + data[i];
  CheckStoppedChange(Bytes(archive.begin(), archive.end()), positions, values, options, seed);

  const Bytes& result = file.bytes();
  const Relaxed relaxed = RescanMayDiffer(archive, result, listed.entries, prefixShift);
  if (relaxed != Relaxed::No) {
    ++tally.counts[relaxed == Relaxed::SharedBytes ? "rescan skipped: headers share bytes"
                   : relaxed == Relaxed::Patterns  ? "rescan skipped: search patterns changed"
                                                   : "rescan skipped: a signature candidate reads rewritten bytes"];
    return 0;
  }
  ++tally.counts["rescan compared"];
  const Listing rescanned = ScanBytes(result, trailer.name);
  VELMOR_FUZZ_CHECK(rescanned.entries.size() == listed.entries.size());
  for (std::size_t i = 0; i < listed.entries.size(); ++i) {
    const TZipHeader& was = listed.entries[i];
    const TZipHeader& now = rescanned.entries[i];
    VELMOR_FUZZ_CHECK(now.HeaderPos == was.HeaderPos);
    VELMOR_FUZZ_CHECK(now.FileName == was.FileName);
    VELMOR_FUZZ_CHECK(now.UncompressedSize() == was.UncompressedSize());
    VELMOR_FUZZ_CHECK(IsZipEntry(now) == IsZipEntry(was));
    const auto found = written.find(was.HeaderPos);
    if (found == written.end()) {
      VELMOR_FUZZ_CHECK(now.LocalHeader == was.LocalHeader && now.CentralHeader == was.CentralHeader &&
                        now.LzhHeader == was.LzhHeader && now.DateTime == was.DateTime);
      continue;
    }
    const auto shown = ShownMillis(now);
    VELMOR_FUZZ_CHECK(shown.has_value());
    if (!IsZipEntry(now) && now.LzhLevel() == 2 && now.DateTime != values.unixShown) {
      // A level-2 header with a 0x41 header lists its FILETIME, milliseconds kept, while the
      // command reports the Unix time at 15, the nearest second: they agree to half a second.
      VELMOR_FUZZ_CHECK(std::llabs(*shown - Millis(found->second)) <= 500);
      ++tally.counts["level-2 time listed from 0x41"];
    } else {
      VELMOR_FUZZ_CHECK(*shown == Millis(found->second));
    }
  }
  return 0;
}
