// LZH headers of levels 0, 1 and 2: what makes a candidate a header, what the entry
// record gets from it, and where the scan goes on.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/byte_order.h"
#include "core/calendar.h"
#include "core/crc16.h"
#include "core/lzh_header_reader.h"
#include "core/time_stamps.h"
#include "scan_recorder.h"
#include "support/byte_fixtures.h"

namespace velmor::test {
namespace {

LzhFixture Level0(const std::string& name) {
  LzhFixture layout;
  layout.level = 0;
  layout.name = name;
  layout.data = ToBytes("abc");
  layout.uncompressedSize = 3;
  layout.time = 0x3C21'7BBD;  // 2010-01-01 15:29:58
  return layout;
}

LzhFixture Level1(const std::string& name, std::vector<LzhExtendedFixture> extended = {}) {
  LzhFixture layout = Level0(name);
  layout.level = 1;
  layout.extended = std::move(extended);
  return layout;
}

LzhFixture Level2(std::vector<LzhExtendedFixture> extended) {
  LzhFixture layout;
  layout.level = 2;
  layout.extended = std::move(extended);
  layout.data = ToBytes("abc");
  layout.uncompressedSize = 3;
  layout.time = 1272684897;  // 2010-05-01 03:34:57 UTC
  return layout;
}

LzhExtendedFixture Name(const std::string& n) { return {kLzhExtendedName, NameData(n)}; }
LzhExtendedFixture Directory(const std::string& d) { return {kLzhExtendedDirectory, NameData(d)}; }

Result<LzhHeader, LzhHeaderFailure> Parse(const Bytes& bytes) { return ParseLzhHeader(bytes, CodePage::Cp932()); }

LzhHeaderError ErrorOf(const Bytes& bytes) {
  const auto parsed = Parse(bytes);
  EXPECT_FALSE(parsed) << "accepted: " << (parsed ? parsed->fileName : "");
  return parsed ? LzhHeaderError::EmptyName : parsed.error().error;
}

// A ZIP after the LZH bytes shows whether they switched an undecided scan to LZH.
Bytes WithTrailingZip(const Bytes& bytes) { return BuildZip({{"zip.txt", ToBytes("z")}}, bytes).bytes; }

class LzhScan : public ScanTest {};
VELMOR_SCAN_TEST_WINDOWS(LzhScan);

TEST(LzhHeaderReader, EveryListedMethodIdIsAcceptedAndNothingElse) {
  for (const auto& id : kLzhMethodIds) {
    LzhFixture layout = Level0("a.txt");
    layout.method.assign(id.begin(), id.end());
    EXPECT_TRUE(Parse(BuildLzhEntry(layout))) << layout.method;
  }
  // Another digit, a capital letter, a method of another family.
  for (const char* id : {"-lh8-", "-lH5-", "-lhD-", "-lzh-", "-lh5_"}) {
    LzhFixture layout = Level0("a.txt");
    layout.method = id;
    EXPECT_EQ(ErrorOf(BuildLzhEntry(layout)), LzhHeaderError::UnknownMethod) << id;
  }
}

TEST_P(LzhScan, UnknownIdOrLevelLeavesTheModeUndecided) {
  LzhFixture unknownId = Level0("a.txt");
  unknownId.method = "-lh8-";
  // A listed id whose level byte says 3: no header either.
  Bytes level3 = BuildLzhEntry(Level2({Name("a.txt")}));
  level3[kLzhLevelOffset] = 3;
  for (const Bytes& candidate : {BuildLzhEntry(unknownId), level3}) {
    const ScanTrace trace = Scan(WithTrailingZip(candidate), "unknown.bin");
    EXPECT_EQ(trace.Names(), std::vector<std::string>{"zip.txt"});
    EXPECT_EQ(trace.outcome.mode, ScanMode::Zip);
  }
}

TEST_P(LzhScan, HeaderThatFailsItsChecksStillMakesTheScanLzh) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes badChecksum = BuildLzhEntry(Level0("a.txt"));
  badChecksum[kLzhChecksumOffset] ^= 0x01;  // checksum one off
  cases.push_back({"level 0, wrong checksum", badChecksum});
  Bytes badLevel1 = BuildLzhEntry(Level1("a.txt", {Name("b.txt")}));
  badLevel1[kLzhChecksumOffset] ^= 0x80;  // checksum wrong, extended headers fine
  cases.push_back({"level 1, wrong checksum", badLevel1});
  Bytes badCrc = BuildLzhEntry(Level2({Name("a.txt")}));
  badCrc[26 + 1] ^= 0x01;  // the stored CRC one bit off
  cases.push_back({"level 2, wrong CRC", badCrc});
  cases.push_back({"level 0, empty name", BuildLzhEntry(Level0(""))});
  for (const Case& c : cases) {
    // ".exe": the name that leaves the scan to the first header found even when a ZIP
    // directory checks out (another such name would start as ZIP).
    const ScanTrace trace = Scan(WithTrailingZip(c.bytes), "failed.exe");
    EXPECT_TRUE(trace.entries.empty()) << c.what;
    EXPECT_EQ(trace.outcome.mode, ScanMode::Lzh) << c.what;
  }
}

TEST_P(LzhScan, FailedHeaderResumesRightAfterItsMark) {
  // A level-2 header with a wrong CRC that carries a whole valid header in an extended
  // header of unknown type: the search goes on from S + 3 and finds the inner one.
  const Bytes inner = BuildLzhEntry(Level0("inner.txt"));
  Bytes outer = BuildLzhEntry(Level2({Name("outer.txt"), {0x7F, inner}}));
  outer[26 + 1] ^= 0x01;
  const ScanTrace trace = Scan(outer, "nested.lzh");
  EXPECT_EQ(trace.Names(), std::vector<std::string>{"inner.txt"});
  // Intact, the outer header is listed and its inside skipped.
  FixLzhChecks(outer);
  EXPECT_EQ(Scan(outer, "nested.lzh").Names(), std::vector<std::string>{"outer.txt"});
}

TEST_P(LzhScan, NextHeaderFollowsHeaderAndDataAtEveryLevel) {
  const Bytes dirEntry = [] {
    LzhFixture layout = Level2({Name(""), Directory("docs\xFF")});
    layout.method = "-lhd-";
    layout.data.clear();  // a directory has no data: the next header follows at once
    return BuildLzhEntry(layout);
  }();
  const std::vector<Bytes> entries{BuildLzhEntry(Level0("zero.txt")),
                                   BuildLzhEntry(Level1("one.txt", {Name("one.txt"), {0x54, Bytes(4)}})), dirEntry,
                                   BuildLzhEntry(Level2({Name("two.txt")}))};
  Bytes bytes;
  std::vector<std::int64_t> positions;
  for (const Bytes& e : entries) {
    positions.push_back(static_cast<std::int64_t>(bytes.size()));
    Append(bytes, e);
  }
  bytes.push_back(0);  // the end mark of an LZH archive
  const ScanTrace trace = Scan(bytes, "levels.lzh");
  EXPECT_EQ(trace.Names(), (std::vector<std::string>{"zero.txt", "one.txt", "docs/", "two.txt"}));
  EXPECT_EQ(trace.Positions(), positions);
}

TEST(LzhHeaderReader, SeparatorsFollowTheLevelAndSpareTrailBytes) {
  const std::string hyo = "\x95\x5C";  // 表 in CP932: its second byte is "\"
  struct Case {
    const char* what;
    Bytes bytes;
    std::string name;
  };
  const std::vector<Case> cases{
      {"level 0: \\ becomes /", BuildLzhEntry(Level0("dir\\" + hyo + "\\a.txt")), "dir/" + hyo + "/a.txt"},
      {"level 0: 0xFF stays",
       BuildLzhEntry(Level0("a\xFF"
                            "b")),
       "a\xFF"
       "b"},
      {"level 1: 0xFF becomes /, \\ stays", BuildLzhEntry(Level1("x", {Name("a\\b"), Directory(hyo + "\xFF")})),
       hyo + "/a\\b"},
      {"level 2: 0xFF becomes /, \\ stays",
       BuildLzhEntry(Level2({Directory("d\xFF"
                                       "e\xFF"),
                             Name("f\\g")})),
       "d/e/f\\g"},
  };
  for (const Case& c : cases) {
    const auto parsed = Parse(c.bytes);
    ASSERT_TRUE(parsed) << c.what;
    EXPECT_EQ(parsed->fileName, c.name) << c.what;
  }
}

TEST(LzhHeaderReader, SeparatorRuleReadsCharactersInTheArchiveCodePage) {
  // 0xB3 0x5C: one character in GBK, but a half-width katakana and a "\" in CP932.
  const Bytes bytes =
      BuildLzhEntry(Level0("\xB3\x5C"
                           "a"));
  EXPECT_EQ(ParseLzhHeader(bytes, CodePage::Cp932())->fileName, "\xB3/a");
  EXPECT_EQ(ParseLzhHeader(bytes, CodePage::Open("CP936").value())->fileName,
            "\xB3\x5C"
            "a");
  // あ\a in UTF-8: read as UTF-8 by default, its "\" stands alone; in CP932 alone, 0x82 and
  // the "\" form one character.
  const Bytes utf8 = BuildLzhEntry(Level0("\xE3\x81\x82\\a"));
  EXPECT_EQ(ParseLzhHeader(utf8, CodePage::Default())->fileName, "\xE3\x81\x82/a");
  EXPECT_EQ(ParseLzhHeader(utf8, CodePage::Cp932())->fileName, "\xE3\x81\x82\\a");
}

TEST(LzhHeaderReader, DirectoryAndNameHeadersCombineInEitherOrder) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string name;
  };
  const std::vector<Case> cases{
      {"level 1, name then directory", BuildLzhEntry(Level1("base", {Name("n.txt"), Directory("d\xFF")})), "d/n.txt"},
      {"level 1, directory then name", BuildLzhEntry(Level1("base", {Directory("d\xFF"), Name("n.txt")})), "d/n.txt"},
      {"level 1, directory only: the base name", BuildLzhEntry(Level1("base", {Directory("d\xFF")})), "d/base"},
      {"level 1, no extended header", BuildLzhEntry(Level1("base")), "base"},
      {"level 2, name then directory", BuildLzhEntry(Level2({Name("n.txt"), Directory("d\xFF")})), "d/n.txt"},
      {"level 2, directory then name", BuildLzhEntry(Level2({Directory("d\xFF"), Name("n.txt")})), "d/n.txt"},
      {"level 2, directory only",
       BuildLzhEntry(Level2({Directory("a\xFF"
                                       "b\xFF")})),
       "a/b/"},
      {"level 2, the last name wins", BuildLzhEntry(Level2({Name("old"), Name("new")})), "new"},
      {"level 2, name cut at a zero byte", BuildLzhEntry(Level2({Name(std::string("ab\0cd", 5))})), "ab"},
  };
  for (const Case& c : cases) {
    const auto parsed = Parse(c.bytes);
    ASSERT_TRUE(parsed) << c.what;
    EXPECT_EQ(parsed->fileName, c.name) << c.what;
  }
}

TEST(LzhHeaderReader, Level1IsCheckedByItsChecksumAlone) {
  // A wrong CRC in a 0x00 extended header does not matter at level 1.
  const Bytes bytes = BuildLzhEntry(Level1("a.txt", {{kLzhExtendedCrc, {0xDE, 0xAD}}, Name("b.txt")}));
  const auto parsed = Parse(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->fileName, "b.txt");
  EXPECT_EQ(parsed->level, 1);
}

// As lhasa checks a level-2 header: its CRC, when a 0x00 header holds one, covers every byte
// the header spans, padding after the chain too; without a 0x00 header there is none to check.
TEST(LzhHeaderReader, Level2CrcCoversTheWholeHeaderWhenThereIsOne) {
  auto entry = [](bool crcHeader) {
    LzhFixture layout = Level2({Name("a.txt")});
    layout.crcHeader = crcHeader;
    layout.paddingInsideT = 4;
    return BuildLzhEntry(layout);
  };
  const std::size_t padding = LzhHeaderLength(Level2({Name("a.txt")})) + 4 - 1;
  const std::size_t nameByte = 26 + 5 + 1;  // after the 0x00 header of 5 bytes
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t changed;  // a byte changed after the CRC was worked out
    bool passes;
  };
  const std::vector<Case> cases{
      {"a padding byte, CRC header", entry(true), padding, false},
      {"a byte of the name, CRC header", entry(true), nameByte, false},
      {"a padding byte, no CRC header", entry(false), padding - 5, true},
      {"a byte of the name, no CRC header", entry(false), nameByte - 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(Parse(c.bytes));
    Bytes changed = c.bytes;
    changed.at(c.changed) ^= 0x01;
    if (c.passes) {
      EXPECT_TRUE(Parse(changed));
    } else {
      EXPECT_EQ(ErrorOf(changed), LzhHeaderError::CrcMismatch);
    }
  }
}

// Level-2 headers of other archivers, read as lhasa reads them: the header spans T (two bytes
// more from OS-9/68k LHa), its data follow, and the next header after them.
TEST_P(LzhScan, Level2HeadersOfOtherArchiversAreListedAndTheNextFollows) {
  for (const Level2Shape& shape : OtherArchiversLevel2Shapes()) {
    SCOPED_TRACE(shape.what);
    const Bytes first = BuildLzhEntry(shape.entry);
    const auto parsed = Parse(first);
    ASSERT_TRUE(parsed) << static_cast<int>(parsed.error().error);
    EXPECT_EQ(parsed->fileName, "shape.txt");
    EXPECT_EQ(parsed->totalSize, shape.headerLength);
    EXPECT_EQ(parsed->DistanceToNextHeader(), static_cast<std::int64_t>(first.size()));

    Bytes bytes = first;
    Append(bytes, BuildLzhEntry(Level2({Name("next.txt")})));
    bytes.push_back(0);
    const ScanTrace trace = Scan(bytes, "shapes.lzh");
    EXPECT_EQ(trace.Names(), (std::vector<std::string>{"shape.txt", "next.txt"}));
    EXPECT_EQ(trace.Positions(), (std::vector<std::int64_t>{0, static_cast<std::int64_t>(first.size())}));
  }
}

TEST(LzhHeaderReader, Level2HeaderOfOs9_68kSpansTwoBytesPastT) {
  // lhasa reads two bytes past T whenever the OS id is 'K': a chain that ends within T is read
  // the same, and the data begin two bytes later.
  LzhFixture layout = Level2({Name("a.txt")});
  layout.osId = 'K';
  Bytes bytes = BuildLzhEntry(layout);
  le::Store16(bytes.data(), static_cast<std::uint16_t>(le::Load16(bytes.data()) + 2));  // T as others count it
  FixLzhChecks(bytes);
  const auto parsed = Parse(bytes);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->totalSize, LzhHeaderLength(layout) + 2);
  // Cut by the end of the file: the two bytes past T must be there.
  bytes.resize(parsed->totalSize - 1);
  EXPECT_EQ(ErrorOf(bytes), LzhHeaderError::PastEndOfFile);
}

TEST(LzhHeaderReader, HeadersTooShortForTheirFieldsFail) {
  struct Case {
    const char* what;
    Bytes bytes;
    LzhHeaderError error;
  };
  std::vector<Case> cases;
  {
    Bytes b = BuildLzhEntry(Level0("abc"));
    b[kLzhNameLengthOffset] = 200;  // the name would run past H + 2
    FixLzhChecks(b);
    cases.push_back({"level 0 name longer than the header", b, LzhHeaderError::TooShort});
  }
  {
    Bytes b = BuildLzhEntry(Level0("abc"));
    b[kLzhSizeOffset] = 19;  // H + 2 = 21: no room even for the name length
    FixLzhChecks(b);
    cases.push_back({"level 0 header of 21 bytes", b, LzhHeaderError::TooShort});
  }
  {
    Bytes b = BuildLzhEntry(Level1("abc", {Name("n")}));
    le::Store16(b.data() + b[0], 2);  // first extended header of 2 bytes
    FixLzhChecks(b);
    cases.push_back({"level 1 extended header below 3 bytes", b, LzhHeaderError::ExtendedHeaderTooShort});
  }
  {
    Bytes b = BuildLzhEntry(Level2({Name("abc")}));
    le::Store16(b.data(), 25);  // T below the 26 bytes of the base header
    cases.push_back({"level 2 T of 25", b, LzhHeaderError::TooShort});
  }
  {
    Bytes b = BuildLzhEntry(Level2({Name("abc")}));
    le::Store16(b.data(), static_cast<std::uint16_t>(le::Load16(b.data()) - 1));  // chain ends past T
    FixLzhChecks(b);
    cases.push_back({"level 2 chain past T", b, LzhHeaderError::ChainOutsideHeader});
  }
  {
    LzhFixture layout = Level2({Name("abc"), {kLzhExtendedCrc, {0x00}}});
    layout.crcHeader = false;
    cases.push_back({"level 2 CRC header of 4 bytes", BuildLzhEntry(layout), LzhHeaderError::ExtendedHeaderTooShort});
  }
  {
    Bytes b = BuildLzhEntry(Level2({Name("abc"), {0x7F, {}}}));
    le::Store16(b.data() + 26 + 5 + 6 - 2, 1);  // the name header announces a next one of 1 byte
    cases.push_back({"level 2 extended header below 3 bytes", b, LzhHeaderError::ExtendedHeaderTooShort});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.bytes), c.error) << c.what;
  }
}

TEST_P(LzhScan, RecordOfEachLevel) {
  test::ScopedTimeZone tokyo("Asia/Tokyo");
  const std::uint64_t fileTime = 0x01CA'E8DF'4536'0680;  // 2010-05-01 03:34:57 UTC
  Bytes bytes = BuildLzhEntry(Level2({Name("two.txt"), {kLzhExtendedWindowsTime, WindowsTimesData(0, fileTime, 0)}}));
  const std::size_t second = bytes.size();
  Append(bytes, BuildLzhEntry(Level0("zero.txt")));
  const ScanTrace trace = Scan(bytes, "record.lzh");
  ASSERT_EQ(trace.Names(), (std::vector<std::string>{"two.txt", "zero.txt"}));

  const TZipHeader& two = trace.entries[0];
  EXPECT_EQ(FormatDateTimeText(two.DateTime), "2010/05/01 12:34:57");
  EXPECT_EQ(two.DosDateTime(), DateTimeToDosDateTime(two.DateTime));
  EXPECT_EQ(two.UncompressedSize(), 3u);
  EXPECT_TRUE(std::equal(two.LzhHeader.begin(), two.LzhHeader.end(), bytes.begin()));

  // The level-0 record starts clean: no time of the entry before it.
  const TZipHeader& zero = trace.entries[1];
  EXPECT_EQ(zero.HeaderPos, static_cast<std::int64_t>(second));
  EXPECT_EQ(zero.DateTime, 0);
  EXPECT_EQ(zero.DosDateTime(), 0x3C21'7BBDu);
  EXPECT_EQ(zero.LzhLevel(), 0);
  TZipHeader expectedCentral;
  expectedCentral.SetDosDateTime(0x3C21'7BBD);
  expectedCentral.SetUncompressedSize(3);
  EXPECT_EQ(zero.CentralHeader, expectedCentral.CentralHeader);
  EXPECT_TRUE(std::all_of(zero.LocalHeader.begin(), zero.LocalHeader.end(), [](auto b) { return b == 0; }));
}

TEST_P(LzhScan, Level2TimeFallsBackToTheUnixTime) {
  test::ScopedTimeZone tokyo("Asia/Tokyo");
  struct Case {
    const char* what;
    std::vector<LzhExtendedFixture> extended;
  };
  const Bytes unconvertible = WindowsTimesData(0, 0x8000'0000'0000'0000ULL, 0);
  const std::vector<Case> cases{
      {"no 0x41 header", {Name("a.txt")}},
      {"0x41 with a zero last-write time", {Name("a.txt"), {kLzhExtendedWindowsTime, WindowsTimesData(1, 0, 1)}}},
      {"0x41 time that does not convert", {Name("a.txt"), {kLzhExtendedWindowsTime, unconvertible}}},
  };
  for (const Case& c : cases) {
    Bytes bytes = BuildLzhEntry(Level2(c.extended));
    Append(bytes, BuildLzhEntry(Level0("next.txt")));  // the scan goes on after it
    const ScanTrace trace = Scan(bytes, "unix.lzh");
    ASSERT_EQ(trace.Names(), (std::vector<std::string>{"a.txt", "next.txt"})) << c.what;
    EXPECT_EQ(FormatDateTimeText(trace.entries[0].DateTime), "2010/05/01 12:34:57") << c.what;
    // The MS-DOS slot encodes the missing Windows time, the TDateTime 0.
    EXPECT_EQ(trace.entries[0].DosDateTime(), 0x5F9E'0000u) << c.what;
  }
}

TEST(LzhHeaderReader, ListsExtendedHeadersForRewriting) {
  const Bytes level1 = BuildLzhEntry(Level1("a", {Name("b.txt"), {kLzhExtendedUnixTime, Bytes(4)}}));
  const auto one = Parse(level1);
  ASSERT_TRUE(one);
  const std::size_t base = level1[0] + 2u;
  EXPECT_EQ(one->baseSize, base);
  EXPECT_EQ(one->totalSize, base + 8 + 7);
  ASSERT_EQ(one->extendedHeaders.size(), 2u);
  EXPECT_EQ(one->extendedHeaders[1].type, kLzhExtendedUnixTime);
  EXPECT_EQ(one->extendedHeaders[1].offset, base + 8);
  EXPECT_EQ(one->extendedHeaders[1].size, 7u);

  const Bytes level2 = BuildLzhEntry(Level2({Name("b.txt")}));
  const auto two = Parse(level2);
  ASSERT_TRUE(two);
  ASSERT_EQ(two->extendedHeaders.size(), 2u);  // the CRC header first, then the name
  EXPECT_EQ(two->extendedHeaders[0].type, kLzhExtendedCrc);
  EXPECT_EQ(two->extendedHeaders[0].offset, 26u);
  EXPECT_EQ(two->extendedHeaders[1].offset, 26u + 5);
  EXPECT_EQ(two->totalSize, le::Load16(level2.data()));
}

}  // namespace
}  // namespace velmor::test
