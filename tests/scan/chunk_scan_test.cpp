// The chunked search: chunk edges, the precedence of the patterns, the scan mode, progress
// figures and the end of a scan. Every test runs with several read-ahead window sizes.

#include <gtest/gtest.h>

#include <climits>

#include "scan/zip_thread.h"
#include "scan_recorder.h"
#include "support/byte_fixtures.h"

namespace velmor::test {
namespace {

Bytes Filler(std::size_t n) { return Bytes(n, 'x'); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) Append(all, p);
  return all;
}

Bytes OneLzhEntry(const std::string& name = "a.txt") {
  LzhFixture layout;
  layout.extended = {{0x01, NameData(name)}};
  layout.data = ToBytes("data");
  layout.uncompressedSize = 4;
  return BuildLzhEntry(layout);
}

class ChunkScan : public ScanTest {};
VELMOR_SCAN_TEST_WINDOWS(ChunkScan);

TEST_P(ChunkScan, EmptyFileReportsNothingNotEvenProgress) {
  const ScanTrace trace = Scan({}, "empty.zip");
  EXPECT_TRUE(trace.entries.empty());
  EXPECT_TRUE(trace.progress.empty());
}

TEST_P(ChunkScan, WithoutAnyMatchOnlyFullChunksReportProgress) {
  struct Case {
    std::size_t size;
    std::vector<int> progress;
  };
  // Full chunks move on by 3997 bytes; the last, shorter chunk ends the scan silently.
  for (const Case& c : {Case{3999, {}}, Case{4000, {99}}, Case{7997, {49, 99}}, Case{9000, {44, 88}}}) {
    const ScanTrace trace = Scan(Filler(c.size), "plain.bin");
    EXPECT_TRUE(trace.entries.empty());
    EXPECT_EQ(trace.progress, c.progress) << "size " << c.size;
  }
}

TEST_P(ChunkScan, SignatureCutByTheChunkEndIsFoundInTheNextChunk) {
  // Filler between the first entry's data and the central record moves the signature
  // across the end of the chunk that starts after the local header.
  for (const std::size_t filler : {3996u, 3997u, 3998u, 3999u, 4000u}) {
    BuiltZip zip = BuildZip({{"a.txt", ToBytes("hello")}});
    const std::size_t afterLocal = zip.centralOffsets[0];
    zip.bytes.insert(zip.bytes.begin() + static_cast<std::ptrdiff_t>(afterLocal), filler, 'x');
    const std::int64_t central = static_cast<std::int64_t>(afterLocal + filler);
    const auto size = static_cast<std::int64_t>(zip.bytes.size());

    const ScanTrace trace = Scan(zip.bytes, "straddle.bin");
    EXPECT_EQ(trace.Positions(), std::vector<std::int64_t>{central}) << "filler " << filler;
    std::vector<int> progress{PercentOf(afterLocal, size)};
    // Unless the whole signature is in the first chunk, the scan steps back 3 bytes first.
    if (filler >= 3997) progress.push_back(PercentOf(afterLocal + 3997, size));
    progress.push_back(PercentOf(central + 46 + 5, size));
    EXPECT_EQ(trace.progress, progress) << "filler " << filler;
  }
}

TEST_P(ChunkScan, PkPairBeforeTheLzhMarkTakesPrecedence) {
  struct Case {
    const char* what;
    std::string fileName;
    Bytes bytes;
    std::vector<std::string> names;
  };
  const Bytes lzh = OneLzhEntry();
  const std::vector<Case> cases{
      // Any "PK" counts, not only a signature: the chunk then has no LZH header for the scan.
      {"PK pair before the mark", "mixed.bin", Concat({ToBytes("PK!"), lzh}), {}},
      {"PK pair before the mark, LZH by name", "mixed.lzh", Concat({ToBytes("PK!"), lzh}), {}},
      {"P and K apart", "mixed.bin", Concat({ToBytes("PxK"), lzh}), {"a.txt"}},
      {"PK pair after the mark", "mixed.bin", Concat({lzh, ToBytes("PK")}), {"a.txt"}},
      {"LZH header in a ZIP-named file", "mixed.zip", lzh, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scan(c.bytes, c.fileName).Names(), c.names) << c.what;
  }
}

TEST_P(ChunkScan, LocalHeaderWinsOverAnEarlierCentralRecord) {
  // A central record at 0 for an entry whose local header follows it in the same chunk:
  // the local step comes first and jumps past the central record, which is never reported.
  const BuiltZip alone = BuildZip({{"a.txt", ToBytes("hello")}});
  const Bytes central(alone.bytes.begin() + static_cast<std::ptrdiff_t>(alone.centralOffsets[0]),
                      alone.bytes.begin() + static_cast<std::ptrdiff_t>(alone.centralOffsets[0] + 51));
  const Bytes local(alone.bytes.begin(), alone.bytes.begin() + static_cast<std::ptrdiff_t>(alone.centralOffsets[0]));
  const Bytes bytes = Concat({central, Filler(100 - central.size()), local});
  const ScanTrace trace = Scan(bytes, "order.zip");
  EXPECT_TRUE(trace.entries.empty());
  EXPECT_EQ(trace.progress, std::vector<int>{PercentOf(100 + 30 + 5 + 5, bytes.size())});
}

TEST_P(ChunkScan, ModeComesFromTheNameOrTheFirstHeaderMet) {
  struct Case {
    const char* what;
    std::string fileName;
    Bytes bytes;
    std::vector<std::string> names;
    ScanMode mode;
  };
  const Bytes lzh = Concat({OneLzhEntry("l1.txt"), OneLzhEntry("l2.txt")});
  const Bytes stub = Concat({ToBytes("MZ"), Filler(62)});
  // A stub holding a local-header signature with zero sizes, as some executables do by chance.
  const Bytes stubWithSignature = Concat({ToBytes("MZ"), ToBytes(std::string("PK\x03\x04", 4)), Bytes(26, 0)});
  const BuiltZip sfxZip = BuildZip({{"z1.txt", ToBytes("one")}, {"z2.txt", ToBytes("two")}}, stub);
  const std::vector<Case> cases{
      {"stub signature makes it ZIP", "setup.exe", Concat({stubWithSignature, lzh}), {}, ScanMode::Zip},
      {"first LZH header makes it LZH",
       "setup.exe",
       Concat({stub, lzh, BuildZip({{"z.txt", {}}}).bytes}),
       {"l1.txt", "l2.txt"},
       ScanMode::Lzh},
      {"self-extracting ZIP", "SETUP.EXE", sfxZip.bytes, {"z1.txt", "z2.txt"}, ScanMode::Zip},
      {"ZIP by name, holding LZH", "archive.ZIP", lzh, {}, ScanMode::Zip},
      {"LZH by name in any case", "archive.Lzh", lzh, {"l1.txt", "l2.txt"}, ScanMode::Lzh},
      {"LZH by name, holding ZIP", "archive.lzh", sfxZip.bytes, {}, ScanMode::Lzh},
      {"nothing found stays undecided", "plain.bin", Filler(5000), {}, ScanMode::Undecided},
  };
  for (const Case& c : cases) {
    const ScanTrace trace = Scan(c.bytes, c.fileName);
    EXPECT_EQ(trace.Names(), c.names) << c.what;
    EXPECT_EQ(trace.outcome.mode, c.mode) << c.what;
  }
}

TEST_P(ChunkScan, MarkTooCloseToTheStartResumesAtOffsetTwo) {
  struct Case {
    std::string prefix;
    std::int64_t resumeAt;
  };
  // Marks at offsets 0 and 1 leave no room for a header; at offset 2 the candidate at 0 is
  // read and fails (its level byte is 'x'), so the search goes on after its "-".
  for (const Case& c : {Case{"", 2}, Case{"x", 2}, Case{"xx", 3}}) {
    const Bytes bytes = Concat({ToBytes(c.prefix + "-lh0-"), Filler(100)});
    const ScanTrace trace = Scan(bytes, "early.bin");
    EXPECT_TRUE(trace.entries.empty());
    ASSERT_FALSE(trace.progress.empty()) << "prefix '" << c.prefix << "'";
    EXPECT_EQ(trace.progress.front(), PercentOf(c.resumeAt, bytes.size())) << "prefix '" << c.prefix << "'";
  }
}

TEST_P(ChunkScan, SkipPastTheEndReportsMoreThan100AndEnds) {
  struct Case {
    std::size_t padding;
    int percent;
  };
  // The local header claims 0xFFFFFFF0 compressed bytes: position 0 + 30 + 5 + 0xFFFFFFF0.
  const std::int64_t landing = 30 + 5 + 0xFFFFFFF0LL;
  for (const Case& c : {Case{0, INT_MAX}, Case{100000, -1}}) {
    BuiltZip zip = BuildZip({{"a.txt", ToBytes("hello")}});
    Append(zip.bytes, Filler(c.padding));
    le::Store32(zip.bytes.data() + kLocalCompressedSizeOffset, 0xFFFFFFF0);
    // Without an end record nothing says where the entry's data must end.
    zip.bytes[zip.bytes.size() - c.padding - 22] = 0;
    const ScanTrace trace = Scan(zip.bytes, "skip.zip");
    EXPECT_TRUE(trace.entries.empty());
    const int expected = c.percent >= 0 ? c.percent : PercentOf(landing, zip.bytes.size());
    EXPECT_GT(expected, 100);
    EXPECT_EQ(trace.progress, std::vector<int>{expected}) << "padding " << c.padding;
  }
}

TEST_P(ChunkScan, StopRequestedByAHandlerEndsTheScanWithoutFurtherNotifications) {
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("1")}, {"b.txt", ToBytes("2")}});
  for (const bool fullScanOnly : {true, false}) {
    SCOPED_TRACE(fullScanOnly ? "full scan" : "from the directory");
    ScanTrace trace;
    TZipThread scanner;
    scanner.FFileName = "stop.zip";
    scanner.FReadAheadSize = GetParam().ahead;
    scanner.FSideReadSize = GetParam().side;
    scanner.FFullScanOnly = fullScanOnly;
    Record(scanner, trace);
    scanner.FOnItem = [&trace](TZipThread& sender, const TZipHeader& h) {
      trace.entries.push_back(h);
      sender.RequestStop();
    };
    MemoryByteSource source(zip.bytes);
    const ScanOutcome outcome = scanner.ExecuteOn(source);
    EXPECT_TRUE(outcome.stoppedEarly);
    EXPECT_EQ(outcome.fromDirectory, !fullScanOnly);
    EXPECT_EQ(trace.Names(), std::vector<std::string>{"a.txt"});
    // The full scan's two local-header steps reported progress; the step that was stopped did
    // not, nor did the walk of the directory, stopped at its first record.
    EXPECT_EQ(trace.progress.size(), fullScanOnly ? 2u : 0u);
  }
}

TEST(ChunkScanStop, StopRequestedBeforeTheStartScansNothing) {
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("1")}});
  ScanTrace trace;
  TZipThread scanner;
  Record(scanner, trace);
  scanner.RequestStop();
  MemoryByteSource source(zip.bytes);
  EXPECT_TRUE(scanner.ExecuteOn(source).stoppedEarly);
  EXPECT_TRUE(trace.entries.empty());
  EXPECT_TRUE(trace.progress.empty());
}

}  // namespace
}  // namespace velmor::test
