// The scanner on hostile bytes: an archive's bytes served from memory, scanned under a ".zip",
// an ".lzh" and an undecided (".exe") name. Beyond what the sanitizers catch, every scan must
// move forward, report only headers that lie inside the input, in file order, and list the same
// entries whatever the size of its read-ahead windows; a listing taken from the central
// directory must be exactly the full scan's; and the LZH header reader, which remembers chains
// across candidates, must answer every candidate as a fresh reading does.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

#include "core/byte_order.h"
#include "core/entry_row.h"
#include "fuzz_check.h"
#include "scan/crafted_lzh/lzh_scan_reader.h"

namespace velmor::fuzz {
namespace {

// Every step moves the read position forward by at least one byte, so a scan takes at most
// one step per byte of the input, and one more for the step that finds the end.
void CheckMovesForward(const Listing& listing, std::size_t size) {
  VELMOR_FUZZ_CHECK(listing.steps <= static_cast<std::int64_t>(size) + 1);
  VELMOR_FUZZ_CHECK(listing.outcome.entriesReported == static_cast<std::int64_t>(listing.entries.size()));
  VELMOR_FUZZ_CHECK(!listing.outcome.stoppedEarly);
}

void CheckHeadersInside(const Listing& listing, std::span<const std::uint8_t> bytes) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  std::int64_t previous = -1;
  for (const TZipHeader& entry : listing.entries) {
    VELMOR_FUZZ_CHECK(entry.HeaderPos > previous);  // one forward pass: file order, no repeats
    previous = entry.HeaderPos;
    VELMOR_FUZZ_CHECK(entry.HeaderPos >= 0 && entry.HeaderPos < size);
    if (FormatOf(entry) == EntryFormat::Zip) {
      // A central record is reported only when its local-header offset leads to a signature.
      VELMOR_FUZZ_CHECK(entry.LocalPos >= 0 && entry.LocalPos + 4 <= size);
      VELMOR_FUZZ_CHECK(entry.HeaderPos + 4 <= size);
    } else {
      // The method id was found in the file; the rest of the header may run past its end,
      // where the reader sees zeros, and still pass the checks.
      const int level = entry.LzhLevel();
      VELMOR_FUZZ_CHECK(level >= 0 && level <= 2);
      VELMOR_FUZZ_CHECK(entry.HeaderPos + static_cast<std::int64_t>(kLzhMethodIdOffset + kLzhMethodIdSize) <= size);
    }
  }
}

// The bytes from one candidate on, as the scanner serves them: with the file position (so that
// the reader remembers chains across candidates and screens level-2 ones), the file's size, and
// every other byte shown where it lies.
class ScanningSource final : public LzhHeaderSource {
 public:
  ScanningSource(std::span<const std::uint8_t> bytes, std::size_t origin, bool viewable)
      : bytes_(bytes), origin_(origin), viewable_(viewable) {}
  void ReadAt(std::size_t offset, std::span<std::uint8_t> out) override {
    const std::size_t from = origin_ + offset;
    const std::size_t count = from < bytes_.size() ? std::min(out.size(), bytes_.size() - from) : 0;
    if (count > 0) std::memcpy(out.data(), bytes_.data() + from, count);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(count), out.end(), std::uint8_t{0});
  }
  std::span<const std::uint8_t> View(std::size_t offset, std::size_t length) override {
    const std::size_t from = origin_ + offset;
    if (!viewable_ || (offset & 1) != 0 || from > bytes_.size() || length > bytes_.size() - from) return {};
    return bytes_.subspan(from, length);
  }
  std::optional<std::int64_t> FilePosition() const override { return static_cast<std::int64_t>(origin_); }
  std::optional<std::int64_t> FileSize() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t BytesToEnd() const override { return bytes_.size() - origin_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t origin_;
  bool viewable_;
};

// Every LZH candidate of levels 1 and 2, in file order as a scan meets them, read by one reader
// that remembers across candidates, answers as a fresh reading of that candidate alone: what a
// crafted file cannot make slow (chains walked together, level-2 candidates screened) must not
// change what is listed.
void CheckLzhReadersAgree(std::span<const std::uint8_t> bytes) {
  for (const bool viewable : {false, true}) {
    LzhScanReader scanning;
    for (std::size_t at = 0; at + kLzhHeaderImageSize <= bytes.size(); ++at) {
      const std::uint8_t level = bytes[at + kLzhLevelOffset];
      if ((level != 1 && level != 2) || !IsListedLzhMethodId(bytes.subspan(at))) continue;
      ScanningSource source(bytes, at, viewable);
      const auto remembered = scanning.Read(source, CodePage::Cp932());
      const auto fresh = ParseLzhHeader(bytes.subspan(at), CodePage::Cp932());
      VELMOR_FUZZ_CHECK(remembered.ok() == fresh.ok());
      if (fresh.ok()) {
        VELMOR_FUZZ_CHECK(remembered->fileName == fresh->fileName);
        VELMOR_FUZZ_CHECK(remembered->totalSize == fresh->totalSize);
        VELMOR_FUZZ_CHECK(remembered->DistanceToNextHeader() == fresh->DistanceToNextHeader());
        VELMOR_FUZZ_CHECK(remembered->lastWriteFileTime == fresh->lastWriteFileTime);
      } else {
        VELMOR_FUZZ_CHECK(remembered.error().error == fresh.error().error);
        VELMOR_FUZZ_CHECK(remembered.error().offset == fresh.error().offset);
      }
    }
  }
}

bool SameEntries(const Listing& a, const Listing& b) {
  if (a.entries.size() != b.entries.size()) return false;
  for (std::size_t i = 0; i < a.entries.size(); ++i) {
    const TZipHeader& x = a.entries[i];
    const TZipHeader& y = b.entries[i];
    if (x.HeaderPos != y.HeaderPos || x.FileName != y.FileName || x.LocalHeader != y.LocalHeader ||
        x.CentralHeader != y.CentralHeader || x.LzhHeader != y.LzhHeader || x.DateTime != y.DateTime) {
      return false;
    }
  }
  return true;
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
  const std::span<const std::uint8_t> bytes(data, size);
  for (const char* name : kScanNames) {
    const Listing listing = ScanBytes(bytes, name);
    CheckMovesForward(listing, size);
    CheckHeadersInside(listing, bytes);
    // The smallest windows the reader allows: every read crosses a window edge somewhere.
    const Listing narrow = ScanBytes(bytes, name, {TZipThread::kChunkSize, 1});
    VELMOR_FUZZ_CHECK(SameEntries(listing, narrow));
    VELMOR_FUZZ_CHECK(narrow.steps == listing.steps);
    if (listing.outcome.fromDirectory) {
      ScanWindows fullScan;
      fullScan.fullScanOnly = true;
      const Listing full = ScanBytes(bytes, name, fullScan);
      VELMOR_FUZZ_CHECK(!full.outcome.fromDirectory);
      VELMOR_FUZZ_CHECK(SameEntries(listing, full));
      VELMOR_FUZZ_CHECK(listing.outcome.entriesReported == full.outcome.entriesReported);
      VELMOR_FUZZ_CHECK(listing.outcome.mode == full.outcome.mode);
    }
  }
  CheckLzhReadersAgree(bytes);
  return 0;
}
