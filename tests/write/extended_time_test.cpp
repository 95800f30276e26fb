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
#include "write/zip_entry_records.h"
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

Bytes Record(std::uint16_t id, const Bytes& data) { return ExtraRecord(id, data); }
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

// bsdtar refuses an entry whose extra field has a record running past its end ("Extra data
// overflow"); for such an archive it only shows that it does.
void ExtractWithEveryTool(const TempDir& dir, const fs::path& archive, bool lzh, const ZonePick& pick,
                          bool bsdtarRefuses = false) {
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
  const std::vector<std::string> bsdtar{
      "bsdtar", "--options", lzh ? "hdrcharset=CP932" : "hdrcharset=UTF-8", "-xf", a, "-C", (base / "bsdtar").string()};
  if (bsdtarRefuses) {
    fs::create_directories(base / "bsdtar");
    const ProcessResult refused = Run(bsdtar);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("Extra data overflow"), std::string::npos) << refused.err;
    return;
  }
  ExpectExtractedWithPickedTime(base / "bsdtar", bsdtar, pick);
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
  bool damagedExtra = false;  // the testers complain about it before and after alike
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
      // Flags naming modification and access time, size holding the first only, in the local
      // header too: the readers take the modification time.
      {"UT of flags 3 and size 5",
       [](const TempDir& d) {
         return MakeZipWithExtras(d, {{"short-ut.txt", Record(0x5455, Cat({Bytes{3}, Le32(kOld)}))}});
       }},
      // unzip and 7-Zip take the UT before the record that runs past the end.
      {"UT, then a record running past the extra field",
       [](const TempDir& d) {
         const Bytes overflow{0xFE, 0xCA, 9, 0, 1, 2, 3};
         return MakeZipWithExtras(d, {{"overflow.txt", Cat({Record(0x5455, Cat({Bytes{1}, Le32(kOld)})), overflow})}});
       },
       true},
  };
  for (const ZonePick& pick : kZonePicks) {
    ScopedTimeZone zone(pick.zone);
    ASSERT_EQ(LocalText(pick.utc), pick.text);
    for (const auto& fixture : fixtures) {
      SCOPED_TRACE(std::string(fixture.name) + ", " + pick.zone + " " + pick.text);
      TempDir dir;
      const fs::path zip = fixture.make(dir);
      const Bytes before = ReadBytes(zip);
      const std::vector<std::vector<std::string>> testers = {{"unzip", "-tq", zip.string()},
                                                             {"7zz", "t", "-bd", "-bso0", zip.string()}};
      std::vector<int> verdicts;
      for (const auto& tester : testers) verdicts.push_back(test::Run(tester).exitCode);
      const ChangeReport report = ChangeAll(zip, CentralPositions(before), *ParseDateTimeText(pick.text));
      ASSERT_FALSE(report.entries.empty());
      for (const auto& outcome : report.entries) ASSERT_TRUE(outcome.stored.ok()) << "entry at " << outcome.headerPos;
      ExpectChangedOnlyAt(before, ReadBytes(zip), RewritableOffsets(before, CentralPositions(before)));
      for (std::size_t i = 0; i < testers.size(); ++i) {
        if (fixture.damagedExtra) {
          EXPECT_EQ(test::Run(testers[i]).exitCode, verdicts[i]) << testers[i][0];
        } else {
          RunTool(testers[i]);
        }
      }
      ExtractWithEveryTool(dir, zip, false, pick, fixture.damagedExtra);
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

// What the readers take from an extra field is written; what still holds a time of its own is
// named, with the reason.
TEST(ExtendedTimes, ExtraFieldsAreReadAsTheReadersReadThem) {
  using R = LeftAloneReason;
  const Bytes ut = Record(0x5455, Cat({Bytes{1}, Le32(kOld)}));
  const Bytes ntfsHead = Cat({Bytes(4, 0), Bytes{1, 0}});
  struct Case {
    const char* what;
    Bytes extra;
    std::size_t slots;                   // whole values found, in both records alike
    std::vector<LeftAloneReason> alone;  // fields left alone, in order
    bool wellFormed = true;
  };
  const Case cases[] = {
      {"UT naming two times, holding the first", Record(0x5455, Cat({Bytes{3}, Le32(kOld)})), 1, {}},
      {"UT naming three times, cut inside the second",
       Record(0x5455, Cat({Bytes{7}, Le32(kOld), Bytes{1, 2}})),
       1,
       {R::TooShort}},
      {"UT without its flags byte", Record(0x5455, {}), 0, {R::TooShort}},
      {"UT naming a time, holding none", Record(0x5455, Bytes{1}), 0, {}},
      {"UT, then a UX running past the field", Cat({ut, Bytes{0x55, 0x58, 9, 0, 1}}), 1, {R::PastExtraField}, false},
      {"UT, then an unknown record running past the field", Cat({ut, Bytes{0xFE, 0xCA, 9, 0, 1, 2, 3}}), 1, {}, false},
      {"a header cut after three bytes is padding", Cat({ut, Bytes{0x55, 0x54, 5}}), 1, {}},
      {"UX of 7 bytes", Record(0x5855, Bytes(7, 0)), 0, {R::TooShort}},
      {"PKWARE Unix of 8 bytes", Record(0x000D, Cat({Le32(kOld), Le32(kOld)})), 2, {}},
      {"NTFS times attribute of 16 bytes",
       Record(0x000A, Cat({ntfsHead, Bytes{16, 0}, Bytes(16, 0)})),
       0,
       {R::NtfsTimesSize}},
      {"NTFS times attribute of 32 bytes",
       Record(0x000A, Cat({ntfsHead, Bytes{32, 0}, Bytes(32, 0)})),
       0,
       {R::NtfsTimesSize}},
      {"NTFS times attribute past its record",
       Record(0x000A, Cat({ntfsHead, Bytes{24, 0}, Bytes(20, 0)})),
       0,
       {R::TooShort}},
      {"NTFS times, then an attribute past the record",
       Record(0x000A, Cat({ntfsHead, Bytes{24, 0}, Repeat(kOldFileTime, 3), Bytes{2, 0, 30, 0, 1, 2}})),
       3,
       {}},
      {"NTFS without attributes", Record(0x000A, Bytes(4, 0)), 0, {}},
      {"Info-ZIP Macintosh (M3) after a UT", Cat({ut, Record(0x334D, Bytes(14, 0))}), 1, {R::KindNotWritten}},
      {"OpenVMS attributes", Record(0x000C, Bytes(12, 0)), 0, {R::KindNotWritten}},
  };
  for (const auto& c : cases) {
    for (const ZipRecordKind where : {ZipRecordKind::Local, ZipRecordKind::Central}) {
      SCOPED_TRACE(std::string(c.what) + (where == ZipRecordKind::Local ? ", local" : ", central"));
      const auto found = FindZipExtraTimeFields(c.extra, where);
      EXPECT_EQ(found.wellFormed, c.wellFormed);
      std::size_t slots = 0;
      std::vector<LeftAloneReason> alone;
      for (const auto& f : found.fields) {
        slots += f.values.size();
        if (f.leftAlone) alone.push_back(*f.leftAlone);
        for (const auto& v : f.values) {
          const std::size_t width = v.encoding == TimeEncoding::FileTime64 ? 8 : 4;
          EXPECT_LE(v.offset + width, f.offset + 4 + le::Load16(c.extra.data() + f.offset + 2)) << "outside its record";
        }
      }
      EXPECT_EQ(slots, c.slots);
      EXPECT_EQ(alone, c.alone);
    }
  }
}

// Every member of the fields, for comparing one search with another.
std::string Describe(const std::vector<TimeField>& fields, bool wellFormed) {
  std::string text = wellFormed ? "well-formed" : "ill-formed";
  for (const auto& f : fields) {
    text += " {" + std::string(TimeFieldKindName(f.kind)) + "@" + std::to_string(f.offset);
    for (const auto& v : f.values) {
      text += " v" + std::to_string(static_cast<int>(v.role)) + "/" + std::to_string(static_cast<int>(v.encoding)) +
              "@" + std::to_string(v.offset) + "=" + std::to_string(v.stored);
    }
    if (f.leftAlone) text += " alone" + std::to_string(static_cast<int>(*f.leftAlone));
    for (const auto role : f.unreadable) text += " u" + std::to_string(static_cast<int>(role));
    text += "}";
  }
  return text;
}

// A listing finds the fields of each entry in place of the last entry's: whatever was there
// before (more fields, fewer, left alone or not), the search finds what a fresh one finds.
TEST(ExtendedTimes, FieldsFoundInPlaceOfOthersAreThoseOfAFreshSearch) {
  const Bytes ut = Record(0x5455, Cat({Bytes{1}, Le32(kOld)}));
  const Bytes ntfs = Record(0x000A, Cat({Bytes(4, 0), Bytes{1, 0, 24, 0}, Repeat(kOldFileTime, 3)}));
  const std::vector<Bytes> extras = {
      {},
      ut,
      Record(0x5455, Cat({Bytes{7}, Le32(kOld), Bytes{1, 2}})),  // cut: left alone, two unreadable
      Record(0x5455, Bytes{1}),                                  // names a time, holds none: no field
      Cat({Record(0x5455, Bytes{1}), ut}),                       // no field, then one
      Cat({ut, Bytes{0x55, 0x58, 9, 0, 1}}),                     // then a UX past the field
      Record(0x5855, Bytes(7, 0)),
      Record(0x000D, Cat({Le32(kOld), Le32(kOld)})),
      ntfs,
      Cat({ut, ntfs, Record(0x334D, Bytes(14, 0))}),
      Record(0x000A, Cat({Bytes(4, 0), Bytes{1, 0, 16, 0}, Bytes(16, 0)})),
  };
  for (const ZipRecordKind where : {ZipRecordKind::Local, ZipRecordKind::Central}) {
    for (std::size_t before = 0; before < extras.size(); ++before) {
      for (std::size_t now = 0; now < extras.size(); ++now) {
        SCOPED_TRACE("extra " + std::to_string(now) + " after " + std::to_string(before));
        ExtraFieldTimes kept;
        FindZipExtraTimeFieldsInto(extras[before], where, kept);
        FindZipExtraTimeFieldsInto(extras[now], where, kept);
        const ExtraFieldTimes fresh = FindZipExtraTimeFields(extras[now], where);
        EXPECT_EQ(kept.record, where);
        EXPECT_EQ(Describe(kept.fields, kept.wellFormed), Describe(fresh.fields, fresh.wellFormed));
      }
    }
  }
}

// One reader for every entry, in any order, finds what the writer finds in that entry's records.
TEST(ExtendedTimes, OneReaderOfEveryEntryFindsWhatAFreshOneFinds) {
  VELMOR_REQUIRE_TOOL("python3");
  TempDir dir;
  std::vector<ExtraEntry> entries = kHandMadeExtras;
  entries.push_back({"plain.txt", {}});
  entries.push_back({"cut-ut.txt", Record(0x5455, Cat({Bytes{7}, Le32(kOld), Bytes{1, 2}}))});
  entries.push_back(
      {"ut-then-m3.txt", Cat({Record(0x5455, Cat({Bytes{1}, Le32(kOld)})), Record(0x334D, Bytes(14, 0))})});
  const fs::path zip = MakeZipWithExtras(dir, entries);
  std::vector<std::int64_t> positions = CentralPositions(ReadBytes(zip));
  ASSERT_EQ(positions.size(), entries.size());
  positions.push_back(1);  // no header there: a failure between entries
  auto file = PosixArchiveFile::OpenForReading(zip);
  ASSERT_TRUE(file.ok());
  const auto describe = [](const Result<EntryTimeFields, EntryFailure>& r) -> std::string {
    if (!r) return "no entry";
    return Describe(r->central, r->centralWellFormed) + " / " + Describe(r->local, r->localWellFormed);
  };
  // What the writer finds in the same records.
  const auto writerFinds = [&file](std::int64_t at) -> std::string {
    const auto central = ReadCentralRecordAt(*file.value(), at);
    if (!central || !central->has_value()) return "no entry";
    const auto records = ReadZipEntryRecords(*file.value(), at, **central, 0, true);
    if (!records) return "no entry";
    return Describe(records->central.times.fields, records->central.times.wellFormed) + " / " +
           Describe(records->local.times.fields, records->local.times.wellFormed);
  };
  EntryTimeFieldsReader reader(*file.value());
  for (const auto& order : {positions, std::vector<std::int64_t>(positions.rbegin(), positions.rend())}) {
    for (const std::int64_t at : order) {
      SCOPED_TRACE("entry at " + std::to_string(at));
      EXPECT_EQ(describe(reader.Read(at)), writerFinds(at));
    }
  }
}

// An entry that keeps a time field of its own is written as far as it goes and named with the
// field, its record and the reason; entries without one are changed fully.
TEST(ExtendedTimes, FieldsLeftAloneAreReportedWithTheEntry) {
  VELMOR_REQUIRE_TOOL("python3");
  ScopedTimeZone zone("Asia/Tokyo");
  using R = LeftAloneReason;
  const Bytes ut = Record(0x5455, Cat({Bytes{1}, Le32(kOld)}));
  struct Case {
    const char* name;
    Bytes extra;
    TimeFieldKind kind;
    LeftAloneReason reason;
  };
  const Case cases[] = {
      {"cut-ut.txt", Record(0x5455, Cat({Bytes{7}, Le32(kOld), Bytes{1, 2}})), TimeFieldKind::ZipExtendedTimestamp,
       R::TooShort},
      {"ntfs-32.txt", Record(0x000A, Cat({Bytes(4, 0), Bytes{1, 0, 32, 0}, Repeat(kOldFileTime, 4)})),
       TimeFieldKind::ZipNtfs, R::NtfsTimesSize},
      {"vms.txt", Cat({ut, Record(0x000C, Bytes(12, 0))}), TimeFieldKind::ZipOpenVms, R::KindNotWritten},
      {"ux-past-end.txt", Cat({ut, Bytes{0x55, 0x58, 8, 0, 1, 2}}), TimeFieldKind::ZipInfoZipUnix, R::PastExtraField},
  };
  std::vector<ExtraEntry> entries{{"good.txt", ut}};
  for (const auto& c : cases) entries.push_back({c.name, c.extra});
  TempDir dir;
  const fs::path zip = MakeZipWithExtras(dir, entries);
  const Bytes before = ReadBytes(zip);
  const auto walked = WalkZip(before);
  ASSERT_EQ(walked.size(), entries.size());

  const ChangeReport report = ChangeAll(zip, CentralPositions(before));
  const Bytes after = ReadBytes(zip);
  ExpectChangedOnlyAt(before, after, RewritableOffsets(before, CentralPositions(before)));
  ASSERT_EQ(report.entries.size(), entries.size());
  EXPECT_TRUE(report.entries[0].stored.ok());
  EXPECT_TRUE(report.entries[0].leftAlone.empty());
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const Case& c = cases[i - 1];
    SCOPED_TRACE(c.name);
    const EntryOutcome& outcome = report.entries[i];
    ASSERT_TRUE(outcome.stored.ok());
    ASSERT_EQ(outcome.leftAlone.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
      EXPECT_EQ(outcome.leftAlone[r].kind, c.kind);
      EXPECT_EQ(outcome.leftAlone[r].reason, c.reason);
      EXPECT_EQ(outcome.leftAlone[r].record, r == 0 ? ZipRecordKind::Central : ZipRecordKind::Local);
    }
    // What the readers take is written all the same: the DOS times, and every UT in front.
    EXPECT_EQ(Slice(after, walked[i].central + 12, 4), kPinnedDos);
    EXPECT_EQ(Slice(after, walked[i].local + 10, 4), kPinnedDos);
    if (c.extra[0] == 0x55 && c.extra[1] == 0x54) {
      EXPECT_EQ(Slice(after, static_cast<std::int64_t>(walked[i].localExtraOffset + 5), 4), kPinnedUnix);
      EXPECT_EQ(Slice(after, static_cast<std::int64_t>(walked[i].centralExtraOffset + 5), 4), kPinnedUnix);
    }
  }

  // Writing only the DOS fields is the user's choice: nothing is reported then.
  for (const auto& outcome : ChangeAll(zip, CentralPositions(before), PickedTestTime(), true).entries) {
    EXPECT_TRUE(outcome.stored.ok());
    EXPECT_TRUE(outcome.leftAlone.empty());
  }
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
// the hand-made archive has level-0 Unix areas as each reader takes them (lhasa: "U" or
// OS-9/68k's "K" with version 0; libarchive: "U" of exactly 12 bytes, any version), a level-1
// 0x54 and a level-2 0x41.
TEST(ExtendedTimes, LzhArchivesExtractWithThePickedTimeEverywhere) {
  for (const char* tool : {"jlha", "lhasa", "7zz", "bsdtar", "faketime"}) VELMOR_REQUIRE_TOOL(tool);
  const Bytes unixArea = Cat({Bytes{'U', 0}, Le32(kOld), Bytes{0xA4, 0x81, 0xE8, 0x03, 0xE8, 0x03}});
  const Bytes unixAreaVersion1 = Cat({Bytes{'U', 1}, Le32(kOld), Bytes{0xA4, 0x81, 0xE8, 0x03, 0xE8, 0x03}});
  const Bytes os9Area = Cat({Bytes{'K', 0}, Le32(kOld), Bytes{0x1B, 0x00, 0xE8, 0x03, 0xE8, 0x03}});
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
        WriteBytes(lzh, BuildLzhArchive(
                            {{0, "unix0.txt", ToBytes("zero\n"), 0x2A2043A3, {}, unixArea},
                             {0, "unix0v1.txt", ToBytes("zero, version 1\n"), 0x2A2043A3, {}, unixAreaVersion1},
                             {0, "os9.txt", ToBytes("zero, OS-9\n"), 0x2A2043A3, {}, os9Area},
                             {1, "unix1.txt", ToBytes("one\n"), 0x2A2043A3, {{0x00, zeroCrc}, {0x54, Le32(kOld)}}, {}},
                             {2,
                              "",
                              ToBytes("two\n"),
                              kOld,
                              {{0x00, zeroCrc}, {0x01, ToBytes("win2.txt")}, {0x41, Repeat(kOldFileTime, 3)}},
                              {}}}));
      }
      const Bytes before = ReadBytes(lzh);
      const ChangeReport report = ChangeAll(lzh, LzhPositions(before), *ParseDateTimeText(pick.text));
      for (const auto& outcome : report.entries) ASSERT_TRUE(outcome.stored.ok());
      if (level < 0) {
        const Bytes after = ReadBytes(lzh);
        for (const auto& header : WalkLzh(after)) {
          if (header.level != 0) continue;
          EXPECT_EQ(Slice(after, header.pos + static_cast<std::int64_t>(header.baseSize) - 10, 4),
                    Le32(static_cast<std::uint32_t>(pick.utc)))
              << "the Unix area of the header at " << header.pos;
        }
      }
      RunTool({"lhasa", "t", lzh.string()});
      ExtractWithEveryTool(dir, lzh, true, pick);
    }
  }
}

TEST(ExtendedTimes, LzhLevel0UnixAreaStaysUnderDosOnlyAndRefusesTimesAfter2106) {
  ScopedTimeZone zone("Asia/Tokyo");
  const Bytes unixArea = Cat({Bytes{'U', 0}, Le32(kOld), Bytes{0xA4, 0x81, 0xE8, 0x03, 0xE8, 0x03}});
  const Bytes archive = BuildLzhArchive({{0, "unix0.txt", ToBytes("zero\n"), 0x2A2043A3, {}, unixArea}});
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

// 0x7F and 0xFF hold a creation and an access time that bsdtar applies; they are not written,
// and the entry says so (unless only the header fields were asked for).
TEST(ExtendedTimes, LzhAttributeHeadersWithTimesAreReported) {
  ScopedTimeZone zone("Asia/Tokyo");
  const Bytes zeroCrc(2, 0);
  const Bytes os2 = Cat({Bytes{0x20, 0x00, 0xA4, 0x81, 0xE8, 0x03, 0xE8, 0x03}, Le32(kOld), Le32(kOld)});
  const Bytes unix = Cat({Bytes{0xA4, 0x81, 0, 0, 0xE8, 0x03, 0, 0, 0xE8, 0x03, 0, 0}, Le32(kOld), Le32(kOld)});
  const Bytes archive = BuildLzhArchive(
      {{1, "os2.txt", ToBytes("one\n"), 0x2A2043A3, {{0x00, zeroCrc}, {0x7F, os2}}, {}},
       {2, "", ToBytes("two\n"), kOld, {{0x00, zeroCrc}, {0x01, ToBytes("unix.txt")}, {0xFF, unix}}, {}},
       {2, "", ToBytes("no attributes\n"), kOld, {{0x00, zeroCrc}, {0x01, ToBytes("plain.txt")}}, {}}});
  TempDir dir;
  const fs::path lzh = dir / "a.lzh";
  WriteBytes(lzh, archive);
  const auto positions = LzhPositions(archive);
  const auto report = ChangeAll(lzh, positions);
  ASSERT_EQ(report.entries.size(), 3u);
  const TimeFieldKind kinds[] = {TimeFieldKind::LzhOs2Attributes, TimeFieldKind::LzhUnixAttributes};
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(report.entries[i].stored.ok());
    ASSERT_EQ(report.entries[i].leftAlone.size(), 1u);
    EXPECT_EQ(report.entries[i].leftAlone[0].kind, kinds[i]);
    EXPECT_EQ(report.entries[i].leftAlone[0].record, std::nullopt);
    EXPECT_EQ(report.entries[i].leftAlone[0].reason, LeftAloneReason::KindNotWritten);

    auto file = PosixArchiveFile::OpenForReading(lzh);
    ASSERT_TRUE(file.ok());
    const auto fields = ReadEntryTimeFields(*file.value(), positions[i]);
    ASSERT_TRUE(fields.ok());
    ASSERT_EQ(fields->lzh.size(), 1u);
    EXPECT_EQ(fields->lzh[0].kind, kinds[i]);
    EXPECT_EQ(fields->lzh[0].leftAlone, LeftAloneReason::KindNotWritten);
  }
  EXPECT_TRUE(report.entries[2].leftAlone.empty());
  for (const auto& outcome : ChangeAll(lzh, positions, PickedTestTime(), true).entries) {
    EXPECT_TRUE(outcome.leftAlone.empty());
  }
}

// What a listing shows: the fields found, read-only, before and after a change.
TEST(ExtendedTimes, EntryTimeFieldsAreReadBackForAListing) {
  VELMOR_REQUIRE_TOOL("zip");
  ScopedTimeZone zone("Asia/Tokyo");
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, {{"a.txt", "a"}});
  const fs::path lzh = dir / "a.lzh";
  WriteBytes(lzh,
             BuildLzhArchive(
                 {{2,
                   "",
                   ToBytes("two\n"),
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
