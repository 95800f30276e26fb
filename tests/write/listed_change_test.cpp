// An archive replaced or rewritten by another program between its listing and the change:
// nothing is written where the listed entries no longer are, and the change command itself
// lists and writes through one open file, so a replacement cannot come between.

#include <gtest/gtest.h>

#include <filesystem>

#include "scan/zip_thread.h"
#include "core/byte_order.h"
#include "support/byte_fixtures.h"
#include "support/tool_archives.h"
#include "write/entry_time_change.h"
#include "write/picked_time.h"
#include "write/locked_archive.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

ListedArchive ListAll(const fs::path& archive) {
  ListedArchive listed;
  TZipThread scanner;
  scanner.FFileName = archive.string();
  scanner.FOnItem = [&](TZipThread&, const TZipHeader& entry) { listed.entries.push_back(ListedEntryOf(entry)); };
  const auto outcome = scanner.Execute();
  EXPECT_TRUE(outcome.ok());
  if (outcome) listed.file = outcome->file;
  return listed;
}

// Two archives of one layout: the same positions, other names or sizes.
Bytes ZipNamed(const std::string& first, const std::string& second) {
  return BuildZip({{first, ToBytes("1")}, {second, ToBytes("data")}}).bytes;
}
Bytes LzhNamed(const std::string& first, const std::string& second) {
  return BuildLzhArchive(
      {{1, first, ToBytes("one"), 0x2A2043A3, {}, {}}, {0, second, ToBytes("two"), 0x2A2043A3, {}, {}}});
}

struct Replacement {
  const char* what;
  Bytes listed;
  Bytes replacement;
  const char* name;
};

// The same archive, with each entry's central sizes saying one byte more than it holds.
Bytes ZipWithOtherSizes() {
  BuiltZip zip = BuildZip({{"a.txt", ToBytes("1")}, {"b.txt", ToBytes("data")}});
  for (const std::size_t at : zip.centralOffsets) {
    le::Store32(zip.bytes.data() + at + kCentralCompressedSizeOffset, 9);
    le::Store32(zip.bytes.data() + at + kCentralUncompressedSizeOffset, 9);
  }
  return zip.bytes;
}

std::vector<Replacement> Replacements() {
  return {
      {"ZIP, other names", ZipNamed("a.txt", "b.txt"), ZipNamed("x.txt", "y.txt"), "r.zip"},
      {"ZIP, other sizes", ZipNamed("a.txt", "b.txt"), ZipWithOtherSizes(), "r.zip"},
      {"LZH, other names", LzhNamed("a.txt", "b.txt"), LzhNamed("x.txt", "y.txt"), "r.lzh"},
  };
}

TEST(ListedChange, FileReplacedUnderTheSameNameIsNotWritten) {
  for (const Replacement& c : Replacements()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path archive = dir / c.name;
    WriteBytes(archive, c.listed);
    const ListedArchive listed = ListAll(archive);
    ASSERT_EQ(listed.entries.size(), 2u);
    // Kept, so that no new file is given its inode number.
    fs::create_hard_link(archive, dir / "listed-file");

    // Even the very same bytes, as another file, are not the file that was listed.
    for (const Bytes* other : {&c.replacement, &c.listed}) {
      WriteBytes(dir / "other", *other);
      fs::rename(dir / "other", archive);
      const ChangeReport report = ChangeOrFailListed(archive, listed);
      for (const EntryOutcome& outcome : report.entries) {
        ASSERT_FALSE(outcome.stored.ok());
        EXPECT_EQ(outcome.stored.error().kind, EntryWriteError::ChangedSinceListing);
      }
      EXPECT_EQ(ReadBytes(archive), *other);
    }
  }
}

TEST(ListedChange, FileRewrittenInPlaceIsWrittenOnlyWhereTheListedEntryStillIs) {
  for (const Replacement& c : Replacements()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path archive = dir / c.name;
    WriteBytes(archive, c.listed);
    const ListedArchive listed = ListAll(archive);
    ASSERT_EQ(listed.entries.size(), 2u);

    WriteBytes(archive, c.replacement);  // same file, new contents
    const ChangeReport report = ChangeOrFailListed(archive, listed);
    ASSERT_EQ(report.entries.size(), 2u);
    for (const EntryOutcome& outcome : report.entries) {
      ASSERT_FALSE(outcome.stored.ok());
      EXPECT_EQ(outcome.stored.error().kind, EntryWriteError::ChangedSinceListing);
    }
    EXPECT_EQ(ReadBytes(archive), c.replacement);

    // Unchanged since the listing: written.
    WriteBytes(archive, c.listed);
    for (const EntryOutcome& outcome : ChangeOrFailListed(archive, listed).entries) {
      EXPECT_TRUE(outcome.stored.ok()) << outcome.headerPos;
    }
  }
}

TEST(ListedChange, LockedArchiveIsWrittenThroughTheFileThatWasListed) {
  for (const Replacement& c : Replacements()) {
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
