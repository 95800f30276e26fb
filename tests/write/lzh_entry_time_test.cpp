// LZH headers of levels 0, 1 and 2 rewritten in archives made by jlha and by hand, then
// checked by lhasa and bsdtar: the time fields, the checksum and the header CRC change,
// nothing else.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/calendar.h"
#include "support/tool_archives.h"
#include "write/entry_time_change.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

void ExpectPinnedBytes(const Bytes& after, const LzhHeaderAt& h) {
  EXPECT_EQ(Slice(after, h.pos + 15, 4), h.level == 2 ? kPinnedUnix : kPinnedDos) << "header at " << h.pos;
  for (const auto& ext : h.extended) {
    if (ext.type == 0x41) {
      EXPECT_EQ(Slice(after, ext.offset + 1, 24), Repeat(kPinnedFileTime, 3));
    } else if (ext.type == 0x54) {
      EXPECT_EQ(Slice(after, ext.offset + 1, 4), kPinnedUnix);
    }
  }
}

// Every rewritten header checks out again as a listed header must: checksum, CRC, sizes.
void ExpectHeadersCheckOut(const fs::path& lzh, const std::vector<std::int64_t>& positions) {
  ChangeOptions dryRun;
  dryRun.dryRun = true;
  for (const auto& outcome : ChangeOrFail(lzh, positions, PickedTestTime(), dryRun).entries) {
    EXPECT_TRUE(outcome.stored.ok()) << "header at " << outcome.headerPos << " no longer checks out";
  }
}

void CheckWithTools(const fs::path& lzh, std::size_t entries) {
  RunTool({"lhasa", "t", lzh.string()});
  const std::string listed = RunTool({"lhasa", "v", lzh.string()}).out;
  EXPECT_EQ(CountOf(listed, "May  1  2010"), entries) << listed;
  // Names are Shift-JIS; libarchive needs to be told so.
  const std::string tar = RunTool({"bsdtar", "--options", "hdrcharset=CP932", "-tvf", lzh.string()}).out;
  EXPECT_EQ(CountOf(tar, "May  1  2010"), entries) << tar;
}

TEST(LzhEntryTime, JlhaArchivesOfEveryLevelTestCleanWithThePickedTime) {
  for (const char* tool : {"jlha", "lhasa", "bsdtar"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone zone("Asia/Tokyo");
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    TempDir dir;
    const fs::path lzh = MakeJlha(dir, SampleTree(), level);
    const Bytes before = ReadBytes(lzh);
    const auto headers = WalkLzh(before);
    ASSERT_EQ(headers.size(), SampleTree().size());

    const ChangeReport report = ChangeOrFail(lzh, LzhPositions(before), PickedTestTime());
    for (const auto& outcome : report.entries) {
      ASSERT_TRUE(outcome.stored.ok()) << "header at " << outcome.headerPos;
      EXPECT_EQ(FormatDateTimeText(*outcome.stored), level == 2 ? "2010/05/01 12:34:57" : "2010/05/01 12:34:56");
    }
    const Bytes after = ReadBytes(lzh);
    ExpectChangedOnlyAt(before, after, RewritableOffsets(before, LzhPositions(before)));
    for (const auto& h : headers) ExpectPinnedBytes(after, h);
    ExpectHeadersCheckOut(lzh, LzhPositions(before));
    CheckWithTools(lzh, headers.size());
  }
}

// The extended headers jlha does not write: Windows times, Unix time, two CRC headers, and
// one of a type the writer does not know.
TEST(LzhEntryTime, HandMadeExtendedHeadersAreFilledAndCovered) {
  for (const char* tool : {"lhasa", "bsdtar"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone zone("Asia/Tokyo");
  const Bytes zeroCrc(2, 0);
  const std::vector<LzhExtendedFixture> exts = {
      {0x00, zeroCrc},        {0x01, ToBytes("file.txt")},        {0x41, Bytes(24, 0x11)},
      {0x54, Bytes(4, 0x22)}, {0x3F, ToBytes("a comment, kept")}, {0x00, zeroCrc}};
  LzhFixture level1{1, "file.txt", ToBytes("one\n"), 0x2A2043A3, exts, {}};
  LzhFixture level2{2, "", ToBytes("two\n"), 0x3A837B72, exts, {}};
  LzhFixture shortName0{0, "x", ToBytes("zero\n"), 0x2A2043A3, {}, {}};
  TempDir dir;
  const fs::path lzh = dir / "hand.lzh";
  const Bytes before = BuildLzhArchive({level1, level2, shortName0});
  WriteBytes(lzh, before);
  RunTool({"lhasa", "t", lzh.string()});
  const auto headers = WalkLzh(before);
  ASSERT_EQ(headers.size(), 3u);

  const ChangeReport report = ChangeOrFail(lzh, LzhPositions(before), PickedTestTime());
  for (const auto& outcome : report.entries) ASSERT_TRUE(outcome.stored.ok()) << "header at " << outcome.headerPos;
  // A level-1 header with Windows and Unix times still shows its DOS time.
  EXPECT_EQ(FormatDateTimeText(*report.entries[0].stored), "2010/05/01 12:34:56");
  EXPECT_EQ(FormatDateTimeText(*report.entries[1].stored), "2010/05/01 12:34:57");
  const Bytes after = ReadBytes(lzh);
  ExpectChangedOnlyAt(before, after, RewritableOffsets(before, LzhPositions(before)));
  for (const auto& h : headers) ExpectPinnedBytes(after, h);
  // Both CRC headers hold the same value.
  for (const auto& h : {headers[0], headers[1]}) {
    EXPECT_EQ(Slice(after, h.extended[0].offset + 1, 2), Slice(after, h.extended[5].offset + 1, 2));
  }
  ExpectHeadersCheckOut(lzh, LzhPositions(before));
  CheckWithTools(lzh, headers.size());
}

struct BadHeader {
  const char* what;
  Bytes archive;
  std::int64_t position;
  EntryWriteError expected;
};

Bytes Truncated(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

Bytes WithByte(Bytes b, std::size_t at, std::uint8_t value) {
  b.at(at) = value;
  return b;
}

// Headers the writer refuses: each was accepted once, then something changed, or it was
// never whole. Nothing of the file may change.
TEST(LzhEntryTime, HeadersThatNoLongerCheckOutAreNotWritten) {
  ScopedTimeZone zone("Asia/Tokyo");
  const Bytes zeroCrc(2, 0);
  const Bytes level1 =
      BuildLzhArchive({{1, "a.txt", ToBytes("data\n"), 0x2A2043A3, {{0x00, zeroCrc}, {0x54, Bytes(4, 0)}}, {}}});
  const Bytes level2 =
      BuildLzhArchive({{2, "", ToBytes("data\n"), 0x3A837B72, {{0x00, zeroCrc}, {0x01, ToBytes("a.txt")}}, {}}});
  const Bytes level0 = BuildLzhArchive({{0, "a.txt", ToBytes("data\n"), 0x2A2043A3, {}, {}}});
  const std::size_t level1Base = level1[0] + 2u;
  const Bytes shortWindowsTimes =
      BuildLzhArchive({{2, "", ToBytes("d"), 0x3A837B72, {{0x00, zeroCrc}, {0x41, Bytes(16, 0)}}, {}}});
  const Bytes shortCrc = BuildLzhArchive({{2, "", ToBytes("d"), 0x3A837B72, {{0x00, Bytes(1, 0)}}, {}}});
  const Bytes shortUnix = BuildLzhArchive({{1, "a", ToBytes("d"), 0x2A2043A3, {{0x54, Bytes(3, 0)}}, {}}});
  // A level-2 chain whose first size points past T.
  const Bytes chainPastT = [&] {
    Bytes b = level2;
    b[24] = 0xF0;
    return b;
  }();

  const BadHeader cases[] = {
      {"level 1 shortened inside its extended headers", Truncated(level1, level1Base + 4), 0,
       EntryWriteError::HeaderPastEndOfFile},
      {"level 2 shortened inside its header", Truncated(level2, 30), 0, EntryWriteError::HeaderPastEndOfFile},
      {"level 0 shortened inside its name", Truncated(level0, 24), 0, EntryWriteError::HeaderPastEndOfFile},
      {"checksum changed", WithByte(level0, 1, static_cast<std::uint8_t>(level0[1] + 1)), 0,
       EntryWriteError::LzhChecksumMismatch},
      {"a name byte changed", WithByte(level1, 23, 'X'), 0, EntryWriteError::LzhChecksumMismatch},
      {"level 2 CRC changed", WithByte(level2, 27, static_cast<std::uint8_t>(level2[27] ^ 1)), 0,
       EntryWriteError::LzhChecksumMismatch},
      {"method id in capitals", WithByte(level2, 3, 'L'), 0, EntryWriteError::NoHeaderAtPosition},
      {"position one byte off", level2, 1, EntryWriteError::NoHeaderAtPosition},
      {"position past the end", level2, 4096, EntryWriteError::NoHeaderAtPosition},
      {"level 3", WithByte(level2, 20, 3), 0, EntryWriteError::LzhLevelUnsupported},
      {"chain runs past the header", chainPastT, 0, EntryWriteError::LzhMalformed},
      {"name longer than the header", WithByte(level0, 21, 200), 0, EntryWriteError::LzhMalformed},
      {"Windows times header of 19 bytes", shortWindowsTimes, 0, EntryWriteError::LzhMalformed},
      {"CRC header of 4 bytes", shortCrc, 0, EntryWriteError::LzhMalformed},
      {"Unix time header of 6 bytes", shortUnix, 0, EntryWriteError::LzhMalformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path lzh = dir / "bad.lzh";
    WriteBytes(lzh, c.archive);
    const ChangeReport report = ChangeOrFail(lzh, {c.position}, PickedTestTime());
    ASSERT_EQ(report.entries.size(), 1u);
    ASSERT_FALSE(report.entries[0].stored.ok());
    EXPECT_EQ(report.entries[0].stored.error().kind, c.expected);
    EXPECT_EQ(ReadBytes(lzh), c.archive);
  }
}

// After 2106-02-07 06:28:15 UTC a 32-bit Unix field would wrap to 1970: headers that carry
// one are left alone, the others take the DOS time.
TEST(LzhEntryTime, TimeAfter2106IsRefusedWhereAUnixFieldWouldWrap) {
  ScopedTimeZone zone("Asia/Tokyo");
  const Bytes zeroCrc(2, 0);
  const Bytes archive = BuildLzhArchive({
      {2, "", ToBytes("a"), 0x3A837B72, {{0x00, zeroCrc}, {0x01, ToBytes("two.txt")}}, {}},
      {1, "one-unix.txt", ToBytes("b"), 0x2A2043A3, {{0x00, zeroCrc}, {0x54, Bytes(4, 0)}}, {}},
      {1, "one-windows.txt", ToBytes("c"), 0x2A2043A3, {{0x00, zeroCrc}, {0x41, Bytes(24, 0)}}, {}},
      {0, "zero.txt", ToBytes("d"), 0x2A2043A3, {}, {}},
  });
  const auto positions = LzhPositions(archive);
  struct Pick {
    const char* text;
    bool unixFits;
  };
  // 2106-02-07 15:28:15 in Tokyo is the last second that fits.
  for (const Pick pick : {Pick{"2106/02/07 15:28:15", true}, Pick{"2106/02/07 15:28:16", false}}) {
    SCOPED_TRACE(pick.text);
    TempDir dir;
    const fs::path lzh = dir / "late.lzh";
    WriteBytes(lzh, archive);
    const ChangeReport report = ChangeOrFail(lzh, positions, *ParseDateTimeText(pick.text));
    ASSERT_EQ(report.entries.size(), 4u);
    for (int i : {0, 1}) {
      if (pick.unixFits) {
        EXPECT_TRUE(report.entries[i].stored.ok());
      } else {
        ASSERT_FALSE(report.entries[i].stored.ok());
        EXPECT_EQ(report.entries[i].stored.error().kind, EntryWriteError::UnixTimeOverflow);
      }
    }
    for (int i : {2, 3}) EXPECT_TRUE(report.entries[i].stored.ok());
    const Bytes after = ReadBytes(lzh);
    if (!pick.unixFits) {
      const std::size_t untouched = static_cast<std::size_t>(positions[2]);
      EXPECT_EQ(Slice(after, 0, untouched), Slice(archive, 0, untouched));
    } else {
      EXPECT_EQ(Slice(after, 15, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    }
  }
}

// Local time becomes UTC by the offset in force at the picked date, daylight saving time
// included, whatever the date the command runs: Berlin is UTC+2 in summer and UTC+1 in winter,
// and the row shows the picked time again.
TEST(LzhEntryTime, UnixTimeUsesTheZoneOffsetOfThePickedDate) {
  ScopedTimeZone zone("Europe/Berlin");
  const Bytes archive =
      BuildLzhArchive({{2, "", ToBytes("a"), 0x3A837B72, {{0x00, Bytes(2, 0)}, {0x01, ToBytes("a.txt")}}, {}}});
  const std::pair<const char*, Bytes> cases[] = {
      {"2010/07/01 12:00:00", {0x20, 0x67, 0x2C, 0x4C}},  // 10:00 UTC, 1277978400
      {"2010/01/01 12:00:00", {0xB0, 0xD5, 0x3D, 0x4B}},  // 11:00 UTC, 1262343600
  };
  for (const auto& [text, unixBytes] : cases) {
    SCOPED_TRACE(text);
    TempDir dir;
    const fs::path lzh = dir / "a.lzh";
    WriteBytes(lzh, archive);
    const ChangeReport report = ChangeOrFail(lzh, {0}, *ParseDateTimeText(text));
    ASSERT_TRUE(report.entries.at(0).stored.ok());
    EXPECT_EQ(FormatDateTimeText(*report.entries[0].stored), text);
    EXPECT_EQ(Slice(ReadBytes(lzh), 15, 4), unixBytes);
  }
}

TEST(LzhEntryTime, OneByteNameAtTheEndOfTheFileIsWrittenWithoutReadingPastIt) {
  ScopedTimeZone zone("Asia/Tokyo");
  // 25 bytes of header and no data, and no end mark after it: the file ends with the header.
  Bytes archive = BuildLzhEntry({0, "x", {}, 0x2A2043A3, {}, {}});
  ASSERT_EQ(archive.size(), 25u);
  TempDir dir;
  const fs::path lzh = dir / "tiny.lzh";
  WriteBytes(lzh, archive);
  const ChangeReport report = ChangeOrFail(lzh, {0}, PickedTestTime());
  ASSERT_TRUE(report.entries.at(0).stored.ok());
  const Bytes after = ReadBytes(lzh);
  ASSERT_EQ(after.size(), 25u);
  EXPECT_EQ(Slice(after, 15, 4), kPinnedDos);
}

}  // namespace
}  // namespace velmor::test
