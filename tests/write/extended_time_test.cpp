// The extended time fields extractors apply: after a change, unzip, 7-Zip, bsdtar and lhasa
// extract every file with the picked time, and only the time values, the checksum and the
// CRC differ from the original.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/byte_order.h"
#include "core/calendar.h"
#include "support/tool_archives.h"
#include "write/entry_time_change.h"
#include "write/entry_time_fields.h"
#include "write/extended_time_fields.h"
#include "write/posix_archive_file.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

// 2010/05/01 12:34:57 in Tokyo: 2010-05-01 03:34:57 UTC.
constexpr std::time_t kPickedUtc = 1272684897;

// A picked local time, the zone it is picked in, and the instant it denotes there.
struct ZonePick {
  const char* zone;
  const char* text;
  std::time_t utc;
};
// In a zone with daylight saving time a summer and a winter date each convert with their own
// offset, whatever the date of the test run.
const ZonePick kZonePicks[] = {
    {"Asia/Tokyo", "2010/05/01 12:34:57", kPickedUtc},
    {"America/New_York", "2023/07/01 12:00:00", 1688227200},  // EDT, 16:00 UTC
    {"America/New_York", "2023/12/15 12:00:00", 1702659600},  // EST, 17:00 UTC
};

// An instant as the local time of the zone in force, "yyyy/mm/dd hh:mm:ss".
std::string LocalText(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

Bytes Record(std::uint16_t id, const Bytes& data) {
  Bytes r(4);
  le::Store16(r.data(), id);
  le::Store16(r.data() + 2, static_cast<std::uint16_t>(data.size()));
  r.insert(r.end(), data.begin(), data.end());
  return r;
}
Bytes Le32(std::uint32_t v) {
  Bytes b(4);
  le::Store32(b.data(), v);
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

constexpr std::uint32_t kOld = 981173106;  // 2001-02-03 04:05:06 UTC
const Bytes kOldFileTime = {0x00, 0x80, 0x3E, 0xD5, 0xDE, 0x8D, 0xC0, 0x01};

// Extra fields no tool here writes, stored in both the local header and the central record
// by Python's zipfile.
const std::vector<ExtraEntry> kHandMadeExtras = {
    {"ux.txt", Record(0x5855, Cat({Le32(kOld), Le32(kOld)}))},
    {"pkware-unix.txt", Record(0x000D, Cat({Le32(kOld), Le32(kOld), Bytes{0xE8, 0x03, 0xE8, 0x03}}))},
    {"ntfs.txt",
     Record(0x000A, Cat({Bytes(4, 0), Bytes{0x01, 0x00, 24, 0x00}, kOldFileTime, kOldFileTime, kOldFileTime}))},
    {"ut-all.txt", Record(0x5455, Cat({Bytes{0x07}, Le32(kOld), Le32(kOld), Le32(kOld)}))},
    {"ut-and-ntfs.txt",
     Cat({Record(0x5455, Cat({Bytes{0x01}, Le32(kOld)})),
          Record(0x000A, Cat({Bytes(4, 0), Bytes{0x01, 0x00, 24, 0x00}, kOldFileTime, kOldFileTime, kOldFileTime}))})},
};


// Every time value of the known records may change, with the DOS time of each record.
std::set<std::int64_t> ZipTimeOffsets(const Bytes& zip) {
  std::set<std::int64_t> allowed;
  auto allowExtra = [&](std::size_t from, std::size_t length) {
    for (std::size_t at = from; at + 4 <= from + length;) {
      const std::uint16_t id = le::Load16(zip.data() + at);
      const std::size_t size = le::Load16(zip.data() + at + 2);
      if (id == 0x5455) AllowRange(allowed, static_cast<std::int64_t>(at + 5), size - 1);
      if (id == 0x5855 || id == 0x000D) AllowRange(allowed, static_cast<std::int64_t>(at + 4), 8);
      if (id == 0x000A) AllowRange(allowed, static_cast<std::int64_t>(at + 12), 24);
      at += 4 + size;
    }
  };
  for (const auto& e : WalkZip(zip)) {
    AllowRange(allowed, e.central + 12, 4);
    AllowRange(allowed, e.local + 10, 4);
    allowExtra(e.centralExtraOffset, e.centralExtraLength);
    allowExtra(e.localExtraOffset, e.localExtraLength);
  }
  return allowed;
}

// Extracts with `argv` into the fresh folder `out` and checks every extracted file's modification time, in the zone
// of the pick: the picked second, or the even second below it for readers of the DOS time.
void ExpectExtractedWithPickedTime(const fs::path& out, const std::vector<std::string>& argv, const ZonePick& pick) {
  SCOPED_TRACE(out.filename().string());
  fs::create_directories(out);
  RunTool(argv);
  int files = 0;
  for (const auto& item : fs::recursive_directory_iterator(out)) {
    if (!item.is_regular_file()) continue;
    ++files;
    struct stat info {};
    ASSERT_EQ(stat(item.path().c_str(), &info), 0);
    const std::string shown = LocalText(info.st_mtim.tv_sec);
    EXPECT_TRUE(shown == pick.text || shown == LocalText(pick.utc - 1)) << item.path() << " shows " << shown;
    EXPECT_GE(info.st_mtim.tv_sec, pick.utc - 1) << item.path();
    EXPECT_LE(info.st_mtim.tv_sec, pick.utc) << item.path();
  }
  EXPECT_GT(files, 0);
}

void ExtractWithEveryTool(const TempDir& dir, const fs::path& archive, bool lzh, const ZonePick& pick) {
  const std::string a = archive.string();
  const fs::path base = dir / ("out-" + archive.filename().string());
  if (lzh) {
    ExpectExtractedWithPickedTime(base / "lhasa", {"lhasa", "xqw=" + (base / "lhasa").string(), a}, pick);
  } else {
    ExpectExtractedWithPickedTime(base / "unzip", {"unzip", "-q", "-o", a, "-d", (base / "unzip").string()}, pick);
  }
  // 7-Zip turns a DOS time (and the LZH level-0 Unix area, which it does not read) into UTC
  // with the offset in force when it runs, not that of the date: it runs on the picked date.
  ExpectExtractedWithPickedTime(
      base / "7zz", {"faketime", pick.text, "7zz", "x", "-y", "-bd", "-bso0", a, "-o" + (base / "7zz").string()}, pick);
  ExpectExtractedWithPickedTime(base / "bsdtar",
                                {"bsdtar", "--options", lzh ? "hdrcharset=CP932" : "hdrcharset=UTF-8", "-xf", a, "-C",
                                 (base / "bsdtar").string()},
                                pick);
}

ChangeReport ChangeAll(const fs::path& archive, const std::vector<std::int64_t>& positions,
                       double picked = PickedTestTime(), bool dosOnly = false) {
  ChangeOptions options;
  options.write.dosOnly = dosOnly;
  return ChangeOrFail(archive, positions, picked, options);
}

struct ZipFixture {
  const char* name;
  std::function<fs::path(const TempDir&)> make;
};

TEST(ExtendedTimes, ZipArchivesExtractWithThePickedTimeEverywhere) {
  for (const char* tool : {"zip", "unzip", "7zz", "bsdtar", "python3", "faketime"}) VELMOR_REQUIRE_TOOL(tool);
  const ZipFixture fixtures[] = {
      {"info-zip (UT)", [](const TempDir& d) { return MakeInfoZip(d, SampleTree()); }},
      {"info-zip streamed (UT)", [](const TempDir& d) { return MakeStreamedZip(d, SampleTree()); }},
      {"7-zip (NTFS)", [](const TempDir& d) { return Make7zZip(d, SampleTree()); }},
      {"python zipfile (none)",
       [](const TempDir& d) {
         return MakePythonZip(d, {{"a.txt", "a"}, {"b/c.txt", "c"}});
       }},
      {"hand-made UX, PKWARE Unix, NTFS, UT", [](const TempDir& d) { return MakeZipWithExtras(d, kHandMadeExtras); }},
  };
  for (const ZonePick& pick : kZonePicks) {
    ScopedTimeZone zone(pick.zone);
    ASSERT_EQ(LocalText(pick.utc), pick.text);
    for (const auto& fixture : fixtures) {
      SCOPED_TRACE(std::string(fixture.name) + ", " + pick.zone + " " + pick.text);
      TempDir dir;
      const fs::path zip = fixture.make(dir);
      const Bytes before = ReadBytes(zip);
      const ChangeReport report = ChangeAll(zip, CentralPositions(before), *ParseDateTimeText(pick.text));
      ASSERT_FALSE(report.entries.empty());
      for (const auto& outcome : report.entries) ASSERT_TRUE(outcome.stored.ok()) << "entry at " << outcome.headerPos;
      ExpectChangedOnlyAt(before, ReadBytes(zip), ZipTimeOffsets(before));
      RunTool({"unzip", "-tq", zip.string()});
      RunTool({"7zz", "t", "-bd", "-bso0", zip.string()});
      ExtractWithEveryTool(dir, zip, false, pick);
    }
  }
}

TEST(ExtendedTimes, HandMadeFieldsHoldThePinnedValues) {
  VELMOR_REQUIRE_TOOL("python3");
  ScopedTimeZone zone("Asia/Tokyo");
  TempDir dir;
  const fs::path zip = MakeZipWithExtras(dir, kHandMadeExtras);
  const Bytes before = ReadBytes(zip);
  ChangeAll(zip, CentralPositions(before));
  const Bytes after = ReadBytes(zip);
  for (const auto& e : WalkZip(before)) {
    SCOPED_TRACE(e.name);
    for (const auto& [offset, length, kind] :
         {std::tuple{e.centralExtraOffset, e.centralExtraLength, ZipRecordKind::Central},
          std::tuple{e.localExtraOffset, e.localExtraLength, ZipRecordKind::Local}}) {
      const Bytes extra = Slice(after, static_cast<std::int64_t>(offset), length);
      const auto found = FindZipExtraTimeFields(extra, kind);
      ASSERT_FALSE(found.fields.empty());
      for (const auto& field : found.fields) {
        for (const auto& value : field.values) {
          if (value.encoding == TimeEncoding::FileTime64) {
            EXPECT_EQ(Slice(extra, static_cast<std::int64_t>(value.offset), 8), kPinnedFileTime);
          } else {
            EXPECT_EQ(Slice(extra, static_cast<std::int64_t>(value.offset), 4), kPinnedUnix);
          }
        }
      }
    }
  }
}

// Records the writer must leave alone; the DOS fields are still written.
TEST(ExtendedTimes, MalformedExtraFieldsAreLeftAsTheyAre) {
  struct Case {
    const char* what;
    Bytes extra;
    ZipRecordKind where;
    std::size_t slots;
    bool wellFormed;
  };
  const Case cases[] = {
      {"a record running past the field",
       Cat({Record(0x5455, Cat({Bytes{1}, Le32(kOld)})), Bytes{0x55, 0x58, 9, 0, 1}}), ZipRecordKind::Local, 0, false},
      {"local UT naming two times but holding one", Record(0x5455, Cat({Bytes{3}, Le32(kOld)})), ZipRecordKind::Local,
       0, true},
      {"central UT naming two times and holding one", Record(0x5455, Cat({Bytes{3}, Le32(kOld)})),
       ZipRecordKind::Central, 1, true},
      {"UX of 7 bytes", Record(0x5855, Bytes(7, 0)), ZipRecordKind::Local, 0, true},
      {"NTFS times attribute of 16 bytes", Record(0x000A, Cat({Bytes(4, 0), Bytes{1, 0, 16, 0}, Bytes(16, 0)})),
       ZipRecordKind::Local, 0, true},
      {"NTFS attribute past its record", Record(0x000A, Cat({Bytes(4, 0), Bytes{1, 0, 24, 0}, Bytes(20, 0)})),
       ZipRecordKind::Local, 0, true},
      {"three bytes of padding after a UT", Cat({Record(0x5455, Cat({Bytes{1}, Le32(kOld)})), Bytes(3, 0)}),
       ZipRecordKind::Local, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = FindZipExtraTimeFields(c.extra, c.where);
    EXPECT_EQ(found.wellFormed, c.wellFormed);
    std::size_t slots = 0;
    for (const auto& f : found.fields) slots += f.values.size();
    EXPECT_EQ(slots, c.slots);
  }

  VELMOR_REQUIRE_TOOL("python3");
  ScopedTimeZone zone("Asia/Tokyo");
  TempDir dir;
  const fs::path zip = MakeZipWithExtras(dir, {{"short.txt", cases[1].extra}});
  const Bytes before = ReadBytes(zip);
  const auto entry = WalkZip(before).at(0);
  ChangeAll(zip, CentralPositions(before));
  const Bytes after = ReadBytes(zip);
  // The central copy is written, the short local copy is not; both DOS times are.
  std::set<std::int64_t> allowed;
  AllowRange(allowed, entry.central + 12, 4);
  AllowRange(allowed, entry.local + 10, 4);
  AllowRange(allowed, static_cast<std::int64_t>(entry.centralExtraOffset + 5), 4);
  ExpectChangedOnlyAt(before, after, allowed);
  EXPECT_EQ(Slice(after, static_cast<std::int64_t>(entry.centralExtraOffset + 5), 4), kPinnedUnix);
}

TEST(ExtendedTimes, DosOnlyWritesTheDosFieldsAlone) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("zipinfo");
  ScopedTimeZone zone("Asia/Tokyo");
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  const Bytes before = ReadBytes(zip);
  const auto entries = WalkZip(before);
  const ChangeReport report = ChangeAll(zip, CentralPositions(before), PickedTestTime(), true);
  for (const auto& outcome : report.entries) ASSERT_TRUE(outcome.stored.ok());
  std::set<std::int64_t> allowed;
  for (const auto& e : entries) {
    AllowRange(allowed, e.central + 12, 4);
    AllowRange(allowed, e.local + 10, 4);
  }
  ExpectChangedOnlyAt(before, ReadBytes(zip), allowed);
  const std::string verbose = RunTool({"zipinfo", "-v", zip.string()}).out;
  EXPECT_EQ(CountOf(verbose, "(DOS date/time):          2010 May 1 12:34:56"), entries.size()) << verbose;
}

TEST(ExtendedTimes, ZipUnixFieldsRefuseTimesAfter2106) {
  VELMOR_REQUIRE_TOOL("zip");
  ScopedTimeZone zone("Asia/Tokyo");
  const double late = *ParseDateTimeText("2106/02/07 15:28:16");
  TempDir dir;
  const fs::path withUt = MakeInfoZip(dir, SampleTree(), {}, "ut.zip");
  const Bytes before = ReadBytes(withUt);
  for (const auto& outcome : ChangeAll(withUt, CentralPositions(before), late).entries) {
    ASSERT_FALSE(outcome.stored.ok());
    EXPECT_EQ(outcome.stored.error().kind, EntryWriteError::UnixTimeOverflow);
  }
  EXPECT_EQ(ReadBytes(withUt), before);
  // Without Unix fields, or writing the DOS fields alone, the DOS date takes it.
  const fs::path plain = MakeInfoZip(dir, SampleTree(), {"-X"}, "plain.zip");
  for (const auto& outcome : ChangeAll(plain, CentralPositions(ReadBytes(plain)), late).entries) {
    EXPECT_TRUE(outcome.stored.ok());
  }
  for (const auto& outcome : ChangeAll(withUt, CentralPositions(before), late, true).entries) {
    EXPECT_TRUE(outcome.stored.ok());
  }
}

// jlha writes no Unix time at levels 0 and 1 and none besides the base header at level 2;
// the hand-made archive has the level-0 Unix area, a level-1 0x54 and a level-2 0x41.
TEST(ExtendedTimes, LzhArchivesExtractWithThePickedTimeEverywhere) {
  for (const char* tool : {"jlha", "lhasa", "7zz", "bsdtar", "faketime"}) VELMOR_REQUIRE_TOOL(tool);
  const Bytes unixArea = Cat({Bytes{'U', 0}, Le32(kOld), Bytes{0xA4, 0x81, 0xE8, 0x03, 0xE8, 0x03}});
  const Bytes zeroCrc(2, 0);
  for (const ZonePick& pick : kZonePicks) {
    ScopedTimeZone zone(pick.zone);
    ASSERT_EQ(LocalText(pick.utc), pick.text);
    for (int level : {0, 1, 2, -1}) {
      SCOPED_TRACE(std::to_string(level) + ", " + pick.zone + " " + pick.text);
      TempDir dir;
      fs::path lzh;
      if (level >= 0) {
        lzh = MakeJlha(dir, SampleTree(), level);
      } else {
        lzh = dir / "hand.lzh";
        WriteBytes(lzh,
                   MakeLzhArchive({{0, "unix0.txt", "zero\n", 0x2A2043A3, {}, unixArea},
                                   {1, "unix1.txt", "one\n", 0x2A2043A3, {{0x00, zeroCrc}, {0x54, Le32(kOld)}}, {}},
                                   {2,
                                    "",
                                    "two\n",
                                    kOld,
                                    {{0x00, zeroCrc}, {0x01, ToBytes("win2.txt")}, {0x41, Repeat(kOldFileTime, 3)}},
                                    {}}}));
      }
      const Bytes before = ReadBytes(lzh);
      const ChangeReport report = ChangeAll(lzh, LzhPositions(before), *ParseDateTimeText(pick.text));
      for (const auto& outcome : report.entries) ASSERT_TRUE(outcome.stored.ok());
      if (level < 0) {
        const Bytes after = ReadBytes(lzh);
        const auto area = FindLzhLevel0UnixArea(Slice(after, 0, after[0] + 2u));
        ASSERT_TRUE(area.has_value());
        EXPECT_EQ(Slice(after, static_cast<std::int64_t>(area->values.at(0).offset), 4),
                  Le32(static_cast<std::uint32_t>(pick.utc)));
      }
      RunTool({"lhasa", "t", lzh.string()});
      ExtractWithEveryTool(dir, lzh, true, pick);
    }
  }
}

TEST(ExtendedTimes, LzhLevel0UnixAreaStaysUnderDosOnlyAndRefusesTimesAfter2106) {
  ScopedTimeZone zone("Asia/Tokyo");
  const Bytes unixArea = Cat({Bytes{'U', 0}, Le32(kOld), Bytes{0xA4, 0x81, 0xE8, 0x03, 0xE8, 0x03}});
  const Bytes archive = MakeLzhArchive({{0, "unix0.txt", "zero\n", 0x2A2043A3, {}, unixArea}});
  TempDir dir;
  const fs::path lzh = dir / "a.lzh";

  WriteBytes(lzh, archive);
  const auto late = ChangeAll(lzh, {0}, *ParseDateTimeText("2106/02/07 15:28:16"));
  ASSERT_FALSE(late.entries.at(0).stored.ok());
  EXPECT_EQ(late.entries[0].stored.error().kind, EntryWriteError::UnixTimeOverflow);
  EXPECT_EQ(ReadBytes(lzh), archive);

  ASSERT_TRUE(ChangeAll(lzh, {0}, PickedTestTime(), true).entries.at(0).stored.ok());
  std::set<std::int64_t> allowed{1};
  AllowRange(allowed, 15, 4);
  ExpectChangedOnlyAt(archive, ReadBytes(lzh), allowed);
}

// What a listing shows: the fields found, read-only, before and after a change.
TEST(ExtendedTimes, EntryTimeFieldsAreReadBackForAListing) {
  VELMOR_REQUIRE_TOOL("zip");
  ScopedTimeZone zone("Asia/Tokyo");
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, {{"a.txt", "a"}});
  const fs::path lzh = dir / "a.lzh";
  WriteBytes(lzh,
             MakeLzhArchive(
                 {{2,
                   "",
                   "two\n",
                   kOld,
                   {{0x00, Bytes(2, 0)}, {0x01, ToBytes("a.txt")}, {0x41, Repeat(kOldFileTime, 3)}, {0x54, Le32(kOld)}},
                   {}}}));
  const std::int64_t zipPos = CentralPositions(ReadBytes(zip)).at(0);

  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "after the change" : "before the change");
    if (changed) {
      ChangeAll(zip, {zipPos});
      ChangeAll(lzh, {0});
    }
    auto zipFile = PosixArchiveFile::OpenForReading(zip);
    ASSERT_TRUE(zipFile.ok());
    const auto zipFields = ReadEntryTimeFields(*zipFile.value(), zipPos);
    ASSERT_TRUE(zipFields.ok());
    EXPECT_EQ(zipFields->format, EntryFormat::Zip);
    ASSERT_EQ(zipFields->central.size(), 1u);
    EXPECT_EQ(zipFields->central[0].kind, TimeFieldKind::ZipExtendedTimestamp);
    ASSERT_EQ(zipFields->central[0].values.size(), 1u);  // Info-ZIP's central UT: the modification time
    ASSERT_EQ(zipFields->local.size(), 1u);
    ASSERT_EQ(zipFields->local[0].values.size(), 2u);  // modification and access
    for (const auto& v : zipFields->local[0].values) {
      EXPECT_EQ(v.stored == std::uint64_t{kPickedUtc}, changed);
    }

    auto lzhFile = PosixArchiveFile::OpenForReading(lzh);
    ASSERT_TRUE(lzhFile.ok());
    const auto lzhFields = ReadEntryTimeFields(*lzhFile.value(), 0);
    ASSERT_TRUE(lzhFields.ok());
    EXPECT_EQ(lzhFields->lzhLevel, 2);
    ASSERT_EQ(lzhFields->lzh.size(), 2u);
    EXPECT_EQ(lzhFields->lzh[0].kind, TimeFieldKind::LzhWindowsTimes);
    EXPECT_EQ(lzhFields->lzh[1].kind, TimeFieldKind::LzhUnixTime);
    EXPECT_EQ(lzhFields->lzh[1].values.at(0).stored, changed ? std::uint64_t{kPickedUtc} : std::uint64_t{kOld});
  }
}

}  // namespace
}  // namespace velmor::test
