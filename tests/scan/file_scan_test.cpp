// Scanning a file on disk: what cannot be opened, and a file that changes under the scan.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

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
    EXPECT_EQ(outcome.error().systemError, c.error) << c.path;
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

}  // namespace
}  // namespace velmor::test
