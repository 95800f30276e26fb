#pragma once
// Runs the scanner over bytes or a file and keeps everything it reported, in order.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scan/zip_thread.h"
#include "support/test_support.h"

namespace velmor::test {

struct ScanTrace {
  std::vector<TZipHeader> entries;
  std::vector<int> progress;
  ScanOutcome outcome;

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

inline ScanTrace ScanBytes(const Bytes& bytes, const std::string& fileName,
                           const WindowSizes& windows = AllWindowSizes().front()) {
  ScanTrace trace;
  TZipThread scanner;
  scanner.FFileName = fileName;
  scanner.FReadAheadSize = windows.ahead;
  scanner.FSideReadSize = windows.side;
  Record(scanner, trace);
  MemoryByteSource source(bytes);
  trace.outcome = scanner.ExecuteOn(source);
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
