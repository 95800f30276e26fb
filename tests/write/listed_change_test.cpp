// An archive replaced or rewritten by another program between its listing and the change:
// nothing is written where the listed entries no longer are. (The change command itself lists
// and writes through one open file: tests/change/locked_archive_test.cpp.)

#include <gtest/gtest.h>

#include <filesystem>

#include "scan/zip_thread.h"
#include "support/byte_fixtures.h"
#include "write/entry_time_change.h"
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

TEST(ListedChange, FileReplacedUnderTheSameNameIsNotWritten) {
  for (const ReplacedArchive& c : ReplacedArchives()) {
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
  for (const ReplacedArchive& c : ReplacedArchives()) {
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

}  // namespace
}  // namespace velmor::test
