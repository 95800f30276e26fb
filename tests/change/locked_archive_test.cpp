// The change command lists and writes through one open file: a file another program puts
// in the archive's place between the listing and the writes cannot come between.

#include "change/locked_archive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/byte_order.h"
#include "scan/zip_thread.h"
#include "support/byte_fixtures.h"
#include "support/tool_archives.h"
#include "write/entry_time_change.h"
#include "write/picked_time.h"
#include "write/write_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

TEST(ListedChange, LockedArchiveIsWrittenThroughTheFileThatWasListed) {
  for (const ReplacedArchive& c : ReplacedArchives()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path archive = dir / c.name;
    WriteBytes(archive, c.listed);
    fs::create_hard_link(archive, dir / "listed-file");

    auto locked = LockedArchive::Open(archive);
    ASSERT_TRUE(locked.ok());
    TZipThread scanner;
    scanner.FFileName = archive.string();
    ListedArchive target = locked.value().Listing(scanner);
    scanner.FOnItem = [&](TZipThread&, const TZipHeader& entry) { target.entries.push_back(ListedEntryOf(entry)); };
    locked.value().Scan(scanner);
    ASSERT_EQ(target.entries.size(), 2u);

    // Another program puts a file in its place between the listing and the writes.
    WriteBytes(dir / "other", c.replacement);
    fs::rename(dir / "other", archive);

    const ChangeReport report = locked.value().Change(target, PickedTestTime());
    for (const EntryOutcome& outcome : report.entries) EXPECT_TRUE(outcome.stored.ok()) << outcome.headerPos;
    EXPECT_FALSE(report.flushError);
    // Written into the file that was listed, which the name no longer reaches: said, not hidden.
    EXPECT_TRUE(report.commit.replaced);
    EXPECT_EQ(ReadBytes(archive), c.replacement);
    EXPECT_NE(ReadBytes(dir / "listed-file"), c.listed);
    EXPECT_EQ(ReadBytes(dir / "listed-file").size(), c.listed.size());
  }
}

// The change command lists through the locked file it then writes into: from the central
// directory as a listing by name does, with the same records as a scan of every byte.
TEST(ListedChange, LockedArchiveListsFromTheCentralDirectory) {
  VELMOR_REQUIRE_TOOL("zip");
  TempDir dir;
  Bytes stub = ToBytes("MZ");
  stub.resize(3000, 0x90);
  const fs::path archive = MakeSelfExtractingZip(dir, MakeInfoZip(dir, SampleTree()), stub);
  std::vector<TZipHeader> listings[2];
  for (const bool fullScanOnly : {false, true}) {
    auto locked = LockedArchive::Open(archive);
    ASSERT_TRUE(locked.ok());
    TZipThread scanner;
    scanner.FFileName = archive.string();
    scanner.FFullScanOnly = fullScanOnly;
    std::vector<TZipHeader>& entries = listings[fullScanOnly ? 1 : 0];
    scanner.FOnItem = [&entries](TZipThread&, const TZipHeader& entry) { entries.push_back(entry); };
    const ScanOutcome outcome = locked.value().Scan(scanner);
    EXPECT_EQ(outcome.fromDirectory, !fullScanOnly);
    EXPECT_FALSE(outcome.readError);
    EXPECT_TRUE(outcome.file);
    EXPECT_FALSE(locked.value().Close().flushError);
  }
  ASSERT_EQ(listings[0].size(), SampleTree().size());
  ASSERT_EQ(listings[0].size(), listings[1].size());
  for (std::size_t i = 0; i < listings[0].size(); ++i) {
    const TZipHeader& a = listings[0][i];
    const TZipHeader& b = listings[1][i];
    EXPECT_EQ(a.HeaderPos, b.HeaderPos);
    EXPECT_EQ(a.FileName, b.FileName);
    EXPECT_EQ(a.LocalHeader, b.LocalHeader);
    EXPECT_EQ(a.CentralHeader, b.CentralHeader);
  }
}

// A change in parts keeps its planner and batch from part to part: each part must still be
// written with the time and options it is given, and the outcomes of one part must not be
// those of the part before.
TEST(ListedChange, PartsOfOneLockedChangeTakeTheirOwnTimeAndOptions) {
  TempDir dir;
  const fs::path archive = dir / "parts.zip";
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("1")}, {"b.txt", ToBytes("22")}, {"c.txt", ToBytes("333")}});
  WriteBytes(archive, zip.bytes);

  auto locked = LockedArchive::Open(archive);
  ASSERT_TRUE(locked.ok());
  TZipThread scanner;
  scanner.FFileName = archive.string();
  std::vector<ListedEntry> entries;
  scanner.FOnItem = [&](TZipThread&, const TZipHeader& entry) { entries.push_back(ListedEntryOf(entry)); };
  locked.value().Scan(scanner);
  ASSERT_EQ(entries.size(), 3u);

  const double later = *EncodeDateTime(2020, 2, 3, 4, 5, 6);
  struct Part {
    std::size_t entry;
    double picked;
    bool dryRun;
  };
  const Part parts[] = {{0, PickedTestTime(), true}, {1, PickedTestTime(), false}, {2, later, false}};
  for (const Part& part : parts) {
    ListedArchive target = locked.value().Listing(scanner);
    target.entries = {entries[part.entry]};
    ChangeOptions options;
    options.dryRun = part.dryRun;
    const std::vector<EntryOutcome>& outcomes = locked.value().ChangeSome(target, part.picked, options);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].headerPos, entries[part.entry].headerPos);
    ASSERT_TRUE(outcomes[0].stored.ok());
    EXPECT_EQ(*outcomes[0].stored, MakePickedTime(part.picked).dosShown);
  }
  EXPECT_FALSE(locked.value().Close().flushError);

  const Bytes after = ReadBytes(archive);
  for (const Part& part : parts) {
    const std::uint32_t expected =
        part.dryRun ? le::Load32(zip.bytes.data() + zip.centralOffsets[part.entry] + kCentralDosTimeOffset)
                    : MakePickedTime(part.picked).dos;
    EXPECT_EQ(le::Load32(after.data() + zip.centralOffsets[part.entry] + kCentralDosTimeOffset), expected)
        << "central record of entry " << part.entry;
    EXPECT_EQ(le::Load32(after.data() + zip.localOffsets[part.entry] + kLocalDosTimeOffset), expected)
        << "local header of entry " << part.entry;
  }
}

}  // namespace
}  // namespace velmor::test
