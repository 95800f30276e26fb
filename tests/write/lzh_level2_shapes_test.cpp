// Level-2 headers as other archivers write them (OS-9 LHa's padding byte after the chain,
// OS-9/68k LHa's T two bytes short, Atari LHarc's chain without a 0x00 header): listed as
// `lhasa l` lists them, the entry after them found, and their times rewritten in place so that
// `lhasa t` tests them clean and `lhasa v` shows the picked time.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "scan/zip_thread.h"
#include "support/byte_fixtures.h"
#include "support/tool_archives.h"
#include "write/entry_time_change.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

// Name and size of each entry, in the order listed.
using Listing = std::vector<std::pair<std::string, std::string>>;

Listing Listed(const fs::path& archive) {
  Listing listed;
  TZipThread scanner;
  scanner.FFileName = archive.string();
  scanner.FOnItem = [&](TZipThread&, const TZipHeader& entry) {
    listed.emplace_back(entry.FileName, std::to_string(entry.UncompressedSize()));
  };
  scanner.Execute();
  return listed;
}

Listing ListedByLhasa(const fs::path& archive) {
  Listing listed;
  for (const WitnessEntry& e : LhasaList(archive)) listed.emplace_back(e.name, e.size);
  return listed;
}

// `lhasa t` tests every entry; a bad header ends its listing early, so the count tells.
void ExpectTestedClean(const fs::path& archive, std::size_t entries) {
  const ProcessResult tested = RunTool({"lhasa", "t", archive.string()});
  EXPECT_EQ(CountOf(tested.out, "Tested"), entries) << tested.out << tested.err;
  EXPECT_EQ(CountOf(tested.out + tested.err, "error"), 0u) << tested.out << tested.err;
}

TEST(LzhLevel2Shapes, ListedAsLhasaListsThemAndRewrittenClean) {
  ASSERT_TRUE(HaveTool("lhasa")) << "lhasa is the witness of these archives";
  ScopedTimeZone zone("Asia/Tokyo");
  LzhFixture next;
  next.extended = {{kLzhExtendedName, NameData("next.txt")}};
  next.data = ToBytes("next entry\n");
  next.time = 0x3A837B72;
  for (const Level2Shape& shape : OtherArchiversLevel2Shapes()) {
    SCOPED_TRACE(shape.what);
    TempDir dir;
    const fs::path lzh = dir / "shape.lzh";
    const Bytes before = BuildLzhArchive({shape.entry, next});
    WriteBytes(lzh, before);
    ExpectTestedClean(lzh, 2);
    const Listing byLhasa = ListedByLhasa(lzh);
    ASSERT_EQ(byLhasa.size(), 2u) << RunTool({"lhasa", "l", lzh.string()}).out;
    EXPECT_EQ(Listed(lzh), byLhasa);

    const std::vector<std::int64_t> positions{0, static_cast<std::int64_t>(BuildLzhEntry(shape.entry).size())};
    const ChangeReport report = ChangeOrFail(lzh, positions, PickedTestTime());
    ASSERT_EQ(report.entries.size(), 2u);
    for (const auto& outcome : report.entries) {
      ASSERT_TRUE(outcome.stored.ok()) << "header at " << outcome.headerPos << ": "
                                       << static_cast<int>(outcome.stored.error().kind);
      EXPECT_EQ(FormatDateTimeText(*outcome.stored), "2010/05/01 12:34:57");
    }
    const Bytes after = ReadBytes(lzh);
    // Only the time fields and, where there is one, the CRC: the fuzzer's model of the header.
    ExpectChangedOnlyAt(before, after, RewritableOffsets(before, positions));
    EXPECT_EQ(Slice(after, kLzhTimeOffset, 4), kPinnedUnix);
    // The 0x54 header is the chain's last: from OS-9/68k LHa it lies partly past T.
    const std::size_t unixTime = shape.headerLength - (shape.entry.paddingInsideT + 2 + 4);
    EXPECT_EQ(Slice(after, static_cast<std::int64_t>(unixTime), 4), kPinnedUnix);

    ExpectTestedClean(lzh, 2);
    EXPECT_EQ(CountOf(RunTool({"lhasa", "v", lzh.string()}).out, "May  1  2010"), 2u);
    EXPECT_EQ(Listed(lzh), ListedByLhasa(lzh));
    EXPECT_EQ(Listed(lzh), byLhasa);
  }
}

}  // namespace
}  // namespace velmor::test
