// Scanning a file on disk: what cannot be opened, and a file that changes under the scan.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/byte_order.h"
#include "scan_recorder.h"
#include "support/byte_fixtures.h"

namespace velmor::test {
namespace {

TEST(FileScan, FileListsLikeTheSameBytesInMemory) {
  TempDir dir;
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 300; ++i) entries.push_back({"f" + std::to_string(i), Bytes(50, 'd')});
  const BuiltZip zip = BuildZip(entries);
  const auto path = dir / "disk.zip";
  WriteBytes(path, zip.bytes);

  ScanTrace fromFile;
  TZipThread scanner;
  scanner.FFileName = path.string();
  scanner.FFullScanOnly = true;  // the same progress steps
  Record(scanner, fromFile);
  const auto outcome = scanner.Execute();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->entriesReported, 300);
  EXPECT_FALSE(outcome->stoppedEarly);

  const ScanTrace fromMemory = ScanBytes(zip.bytes, path.string());
  EXPECT_EQ(fromFile.Names(), fromMemory.Names());
  EXPECT_EQ(fromFile.Positions(), fromMemory.Positions());
  EXPECT_EQ(fromFile.progress, fromMemory.progress);
}

// A ZIP whose end record is gone is read by its signatures: every central record whose local
// header is where it says is an entry. What a record's comment holds is no header, and a record
// the end of the file cuts off is no entry (its name would be zeros read past the end).
Bytes WithComment(const BuiltZip& zip, std::size_t record, const Bytes& comment) {
  Bytes bytes = zip.bytes;
  const std::size_t next = record + 1 < zip.centralOffsets.size() ? zip.centralOffsets[record + 1] : bytes.size() - 22;
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(next), comment.begin(), comment.end());
  le::Store16(bytes.data() + zip.centralOffsets[record] + 32, static_cast<std::uint16_t>(comment.size()));
  return bytes;
}

Bytes WithoutEndRecord(Bytes bytes) {
  bytes.resize(bytes.size() - 22);
  return bytes;
}

TEST(DamagedArchiveScan, ListsEveryRecordWhateverTheCommentsHold) {
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("a")}, {"b.txt", ToBytes("b")}, {"c.txt", ToBytes("c")}});
  // A local header image whose sizes say 16 bytes of data, then a central-record signature.
  Bytes signatures = ToBytes(std::string("PK\x03\x04", 4));
  signatures.resize(18);
  AppendLe32(signatures, 16);
  AppendLe32(signatures, 16);
  signatures.resize(30);
  Append(signatures, std::string("PK\x01\x02", 4));
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"no comment", WithoutEndRecord(zip.bytes)},
      {"signatures in the first record's comment", WithoutEndRecord(WithComment(zip, 0, signatures))},
      {"signatures in the second record's comment", WithoutEndRecord(WithComment(zip, 1, signatures))},
      {"signatures in the last record's comment", WithoutEndRecord(WithComment(zip, 2, signatures))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScanTrace trace = ScanBytes(c.bytes, "damaged.zip");
    EXPECT_EQ(trace.Names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  }
}

TEST(DamagedArchiveScan, RecordCutOffByTheEndIsNoEntry) {
  const BuiltZip zip = BuildZip({{"big.bin", Bytes(5000, 'd')}, {"named-entry.txt", ToBytes("x")}});
  const Bytes commented = WithComment(zip, 1, ToBytes("a comment"));
  const std::size_t last = zip.centralOffsets[1];
  auto cut = [](const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
  };
  const struct {
    const char* what;
    Bytes bytes;
    std::vector<std::string> names;
    std::int64_t cutOff;
  } cases[] = {
      {"whole records", WithoutEndRecord(zip.bytes), {"big.bin", "named-entry.txt"}, 0},
      {"cut in the first record's fixed part", cut(zip.bytes, zip.centralOffsets[0] + 40), {}, 1},
      {"cut in the first record's name", cut(zip.bytes, zip.centralOffsets[0] + 50), {}, 1},
      {"cut before the first record's lengths", cut(zip.bytes, zip.centralOffsets[0] + 20), {}, 1},
      {"cut in the last record's name", cut(zip.bytes, last + 50), {"big.bin"}, 1},
      {"cut in the last record's comment", cut(commented, last + 46 + 15 + 4), {"big.bin"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScanTrace trace = ScanBytes(c.bytes, "cut.zip");
    EXPECT_EQ(trace.Names(), c.names);
    EXPECT_EQ(trace.outcome.recordsCutOff, c.cutOff);
  }
}

TEST(FileScan, WhatCannotBeOpenedSaysWhy) {
  TempDir dir;
  struct Case {
    std::filesystem::path path;
    int error;
  };
  for (const Case& c : {Case{dir / "missing.zip", ENOENT}, Case{dir.path(), EISDIR}}) {
    ScanTrace trace;
    TZipThread scanner;
    scanner.FFileName = c.path.string();
    Record(scanner, trace);
    const auto outcome = scanner.Execute();
    ASSERT_FALSE(outcome) << c.path;
    EXPECT_EQ(outcome.error().error, ScanError::CannotOpen);
    EXPECT_EQ(outcome.error().file.systemError, c.error) << c.path;
    EXPECT_TRUE(trace.progress.empty());
  }
}

TEST(FileScan, FileCutShortDuringTheScanEndsItQuietly) {
  TempDir dir;
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 200; ++i) entries.push_back({"f" + std::to_string(i), Bytes(100, 'd')});
  const auto path = dir / "shrinking.zip";
  WriteBytes(path, BuildZip(entries).bytes);

  TZipThread scanner;
  scanner.FFileName = path.string();
  scanner.FReadAheadSize = TZipThread::kChunkSize;  // nothing much read ahead
  scanner.FSideReadSize = 1;
  // The walk of the directory has read what it lists before the first entry: here the file
  // must shrink under a scan that is still reading.
  scanner.FFullScanOnly = true;
  int listed = 0;
  scanner.FOnItem = [&](TZipThread&, const TZipHeader&) {
    if (++listed == 1) {
      ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    }
  };
  const auto outcome = scanner.Execute();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(listed, 1);
}

// Bytes in memory whose reads fail from `failFrom` on, as a disk with a bad sector does.
class FailingByteSource final : public ByteSource {
 public:
  FailingByteSource(const Bytes& bytes, std::int64_t failFrom) : bytes_(bytes), failFrom_(failFrom) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) override {
    MemoryByteSource whole(bytes_);
    // What lies past the end is simply not there.
    const std::int64_t end = std::min(offset + static_cast<std::int64_t>(out.size()), Size());
    if (end <= failFrom_) return whole.ReadAt(offset, out);
    NoteFailure(std::max(offset, failFrom_), EIO);
    if (offset >= failFrom_) return 0;
    return whole.ReadAt(offset, out.first(static_cast<std::size_t>(failFrom_ - offset)));
  }

 private:
  const Bytes& bytes_;
  std::int64_t failFrom_;
};

class ReadFailures : public ScanTest {};
VELMOR_SCAN_TEST_WINDOWS(ReadFailures);

// A failed read is not the end of the file: the scan ends there and says where and why, and
// no entry is made of the bytes that could not be read.
TEST_P(ReadFailures, EndTheScanAndAreReported) {
  std::vector<LzhFixture> entries;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) entries.push_back({0, name, Bytes(20000, 'x')});
  const Bytes lzh = BuildLzhArchive(entries);
  const auto second = static_cast<std::int64_t>(LzhHeaderLength(entries[0]) + 20000);
  struct Case {
    const char* what;
    std::int64_t failFrom;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"from the first byte", 0, {}},
      {"inside the second header", second + 5, {"a.txt"}},
      {"never", static_cast<std::int64_t>(lzh.size()) + 1, {"a.txt", "b.txt", "c.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanTrace trace;
    TZipThread scanner;
    scanner.FFileName = "bad.lzh";
    scanner.FReadAheadSize = GetParam().ahead;
    scanner.FSideReadSize = GetParam().side;
    Record(scanner, trace);
    FailingByteSource source(lzh, c.failFrom);
    const ScanOutcome outcome = scanner.ExecuteOn(source);
    EXPECT_EQ(trace.Names(), c.listed);
    EXPECT_EQ(outcome.entriesReported, static_cast<std::int64_t>(c.listed.size()));
    if (c.failFrom > static_cast<std::int64_t>(lzh.size())) {
      EXPECT_FALSE(outcome.readError);
      continue;
    }
    ASSERT_TRUE(outcome.readError);
    EXPECT_EQ(outcome.readError->systemError, EIO);
    EXPECT_GE(outcome.readError->position, c.failFrom);
  }
}

}  // namespace
}  // namespace velmor::test
