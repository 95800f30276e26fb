#pragma once
// Runs the scanner over bytes or a file and keeps everything it reported, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "scan/byte_source.h"
#include "scan/zip_thread.h"
#include "support/test_support.h"

namespace velmor::test {

struct ScanTrace {
  std::vector<TZipHeader> entries;
  std::vector<int> progress;
  ScanOutcome outcome;
  // ScanBytes: the listing took the central directory's way too (and agreed with the full scan).
  bool alsoFromDirectory = false;

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.FileName);
    return names;
  }
  std::vector<std::int64_t> Positions() const {
    std::vector<std::int64_t> positions;
    for (const auto& e : entries) positions.push_back(e.HeaderPos);
    return positions;
  }
};

// Counts the reads and the bytes that reach the bytes.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(const Bytes& bytes) : inner_(bytes) {}
  std::int64_t Size() const override { return inner_.Size(); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
    ++reads;
    const std::size_t got = inner_.ReadAt(offset, out);
    bytesRead += static_cast<std::int64_t>(got);
    return got;
  }
  int reads = 0;
  std::int64_t bytesRead = 0;

 private:
  MemoryByteSource inner_;
};

// Read-ahead window sizes: the scan must not depend on them.
struct WindowSizes {
  std::size_t ahead;
  std::size_t side;
  const char* label;
};

inline void PrintTo(const WindowSizes& sizes, std::ostream* os) { *os << sizes.label; }

inline const std::vector<WindowSizes>& AllWindowSizes() {
  static const std::vector<WindowSizes> sizes{
      {ChunkReader::kDefaultAheadSize, ChunkReader::kDefaultSideSize, "Default"},
      {TZipThread::kChunkSize, 1, "ChunkSizedNoSide"},  // every header read goes to the file
      {TZipThread::kChunkSize + 7, 97, "Odd"},
  };
  return sizes;
}

inline void Record(TZipThread& scanner, ScanTrace& trace) {
  scanner.FOnItem = [&trace](TZipThread&, const TZipHeader& h) { trace.entries.push_back(h); };
  scanner.FOnProgress = [&trace](TZipThread&, int percent) { trace.progress.push_back(percent); };
}

inline bool SameRecord(const TZipHeader& a, const TZipHeader& b) {
  return a.LocalHeader == b.LocalHeader && a.CentralHeader == b.CentralHeader && a.HeaderPos == b.HeaderPos &&
         a.FileName == b.FileName && a.DateTime == b.DateTime && a.LzhHeader == b.LzhHeader &&
         a.Uncompressed == b.Uncompressed && a.Compressed == b.Compressed && a.LocalPos == b.LocalPos;
}

// The listing from the central directory (or the full scan again, where that way was not
// taken) says exactly what the full scan says; its progress ends at 100.
inline void ExpectSameListing(const ScanTrace& full, const ScanTrace& other) {
  ASSERT_EQ(other.entries.size(), full.entries.size());
  for (std::size_t i = 0; i < full.entries.size(); ++i) {
    EXPECT_TRUE(SameRecord(other.entries[i], full.entries[i])) << "entry " << i << " at " << full.entries[i].HeaderPos;
  }
  EXPECT_EQ(other.outcome.entriesReported, full.outcome.entriesReported);
  EXPECT_EQ(other.outcome.stoppedEarly, full.outcome.stoppedEarly);
  EXPECT_EQ(other.outcome.mode, full.outcome.mode);
  ASSERT_EQ(other.outcome.readError.has_value(), full.outcome.readError.has_value());
  if (full.outcome.readError) {
    EXPECT_EQ(other.outcome.readError->systemError, full.outcome.readError->systemError);
  }
  if (!other.outcome.fromDirectory) {
    EXPECT_EQ(other.progress, full.progress);
  } else if (!other.outcome.stoppedEarly && !other.outcome.readError) {
    ASSERT_FALSE(other.progress.empty());
    EXPECT_TRUE(std::is_sorted(other.progress.begin(), other.progress.end()));
    EXPECT_EQ(other.progress.back(), 100);
  }
}

// Lists `source` one way: every byte read, or the scanner's own choice.
inline ScanTrace ScanSource(ByteSource& source, const std::string& fileName, bool fullScanOnly,
                            const WindowSizes& windows = AllWindowSizes().front()) {
  ScanTrace trace;
  TZipThread scanner;
  scanner.FFileName = fileName;
  scanner.FReadAheadSize = windows.ahead;
  scanner.FSideReadSize = windows.side;
  scanner.FFullScanOnly = fullScanOnly;
  Record(scanner, trace);
  trace.outcome = scanner.ExecuteOn(source);
  return trace;
}

// The full scan's listing, after checking that the listing from the central directory, where
// the scanner takes it, is the same.
inline ScanTrace ScanBytes(const Bytes& bytes, const std::string& fileName,
                           const WindowSizes& windows = AllWindowSizes().front()) {
  MemoryByteSource fullSource(bytes);
  ScanTrace trace = ScanSource(fullSource, fileName, true, windows);
  EXPECT_FALSE(trace.outcome.fromDirectory);
  MemoryByteSource source(bytes);
  const ScanTrace chosen = ScanSource(source, fileName, false, windows);
  ExpectSameListing(trace, chosen);
  trace.alsoFromDirectory = chosen.outcome.fromDirectory;
  return trace;
}

// The percentage the scanner reports for a position: division first, in floating point.
inline int PercentOf(std::int64_t position, std::int64_t size) {
  return static_cast<int>(static_cast<double>(position) / static_cast<double>(size) * 100);
}

// Scan tests run once per window size.
class ScanTest : public ::testing::TestWithParam<WindowSizes> {
 protected:
  ScanTrace Scan(const Bytes& bytes, const std::string& fileName) { return ScanBytes(bytes, fileName, GetParam()); }
};

#define VELMOR_SCAN_TEST_WINDOWS(Suite)                                                           \
  INSTANTIATE_TEST_SUITE_P(Windows, Suite, ::testing::ValuesIn(::velmor::test::AllWindowSizes()), \
                           [](const auto& info) { return std::string(info.param.label); })

}  // namespace velmor::test
