// ZIP entries rewritten in archives made by the real tools, then checked by the tools:
// exactly the DOS time of the central record and of the local header changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/calendar.h"
#include "core/time_stamps.h"
#include "support/tool_archives.h"
#include "write/entry_time_change.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

// The offsets a DOS-time rewrite may touch: four bytes in each of the two records.
std::set<std::int64_t> DosTimeOffsets(const std::vector<ZipEntryAt>& entries) {
  std::set<std::int64_t> allowed;
  for (const auto& e : entries) {
    // The DOS time and date sit side by side, two bytes each. The central record has signature,
    // two version fields, flags and method before them (4+2+2+2+2 = 12); the local header has one
    // version field less, so they start at 10.
    AllowRange(allowed, e.central + 12, 4);
    AllowRange(allowed, e.local + 10, 4);
  }
  return allowed;
}

// Each maker builds its archive under the given TempDir and returns a path into it, so the
// directory must outlive the use of that path.
struct ZipMaker {
  const char* name;
  std::function<fs::path(const TempDir&)> make;
};

// Archives whose only time is the DOS time: what every tool shows is what was written.
const ZipMaker kDosOnlyZips[] = {
    {"info-zip -X", [](const TempDir& d) { return MakeInfoZip(d, SampleTree(), {"-X"}); }},
    {"7-zip without NTFS times",
     [](const TempDir& d) {
       MakeTree(d / "src", SampleTree());
       // Run from inside src so that the stored names are relative. Without -mtm=off, 7-Zip could
       // add a second, finer time that tools show in place of the DOS one.
       RunTool({"7zz", "a", "-tzip", "-bd", "-bso0", "-mtm=off", (d / "7z.zip").string(), "readme.txt", "docs", "表示"},
               d / "src");
       return d / "7z.zip";
     }},
    {"python zipfile",
     [](const TempDir& d) {
       // In Shift-JIS the second byte of both 表 and ソ is 0x5C, the backslash, so this name catches
       // code that treats raw name bytes as ASCII.
       return MakePythonZip(d, {{ToShiftJis("表示/ソ.txt"), "sjis", false}, {"名前.txt", "utf8", true}, {"b/", ""}});
     }},
    {"streamed with data descriptors",
     [](const TempDir& d) {
       MakeTree(d / "src", SampleTree());
       // With "-" the archive goes to standard output, where zip cannot seek back to fill in CRC
       // and sizes; they follow the data in a descriptor instead.
       const ProcessResult r = RunTool({"zip", "-q", "-X", "-r", "-", "readme.txt", "docs", "表示"}, d / "src");
       WriteBytes(d / "streamed.zip", ToBytes(r.out));
       return d / "streamed.zip";
     }},
    {"self-extracting",
     [](const TempDir& d) {
       return MakeSelfExtractingZip(d, MakeInfoZip(d, SampleTree(), {"-X"}), ToBytes("MZ\x90\x00 stub PK\x01\x02"));
     }},
};

TEST(ZipEntryTime, ToolArchivesTestCleanAndShowThePickedTime) {
  for (const char* tool : {"zip", "unzip", "zipinfo", "7zz", "bsdtar", "python3"}) VELMOR_REQUIRE_TOOL(tool);
  // DOS times are local times without a zone, so the zone is fixed to keep the expected text
  // independent of the machine.
  ScopedTimeZone zone("Asia/Tokyo");
  for (const auto& maker : kDosOnlyZips) {
    SCOPED_TRACE(maker.name);
    TempDir dir;
    const fs::path zip = maker.make(dir);
    const Bytes before = ReadBytes(zip);
    const auto entries = WalkZip(before);
    // The later loops and counts would pass on an empty archive; the Python maker, with its three
    // entries, sets the lower bound.
    ASSERT_GE(entries.size(), 3u);

    const ChangeReport report = ChangeOrFail(zip, CentralPositions(before));
    ASSERT_EQ(report.entries.size(), entries.size());
    for (const auto& outcome : report.entries) {
      // Asserted, not expected, because the next line dereferences the result.
      ASSERT_TRUE(outcome.stored.ok()) << "entry at " << outcome.headerPos;
      EXPECT_EQ(FormatDateTimeText(*outcome.stored), "2010/05/01 12:34:56");
    }
    EXPECT_FALSE(report.flushError);

    const Bytes after = ReadBytes(zip);
    ExpectChangedOnlyAt(before, after, DosTimeOffsets(entries));
    // The offset check limits where bytes may differ; this one requires the new value in both
    // records. 2010-05-01 12:34:56 packs into time 0x645C (seconds halved to 28) and date 0x3CA1
    // (year 30 from 1980), stored low byte first as 5C 64 A1 3C.
    for (const auto& e : entries) {
      EXPECT_EQ(Slice(after, e.central + 12, 4), kPinnedDos) << e.name;
      EXPECT_EQ(Slice(after, e.local + 10, 4), kPinnedDos) << e.name;
    }

    RunTool({"unzip", "-tq", zip.string()});
    RunTool({"7zz", "t", "-bd", zip.string()});
    const std::string zipinfo = RunTool({"zipinfo", "-T", zip.string()}).out;
    // Comparing the count with the number of entries, directories included, catches a single entry
    // left at its old time.
    EXPECT_EQ(CountOf(zipinfo, "20100501.123456"), entries.size()) << zipinfo;
    const std::string slt = RunTool({"7zz", "l", "-slt", zip.string()}).out;
    EXPECT_EQ(CountOf(slt, "Modified = 2010-05-01 12:34:56"), entries.size()) << slt;
    // For old files bsdtar prints the year in place of the clock time, so this listing confirms
    // the day alone. The day is padded to two columns, hence the double space.
    const std::string tar = RunTool({"bsdtar", "-tvf", zip.string()}).out;
    EXPECT_EQ(CountOf(tar, "May  1  2010"), entries.size()) << tar;
  }
}

TEST(ZipEntryTime, EveryPickedSecondIsStoredEvenAndShownAsStored) {
  VELMOR_REQUIRE_TOOL("zip");
  ScopedTimeZone zone("Asia/Tokyo");
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree(), {"-X"});
  const auto positions = CentralPositions(ReadBytes(zip));
  // A fraction of a second and an odd second: both dropped, as the DOS field holds them.
  const double picked = *EncodeDateTime(2107, 12, 31, 23, 59, 59, 999);
  auto report = ChangeEntryTimes(zip, positions, picked);
  ASSERT_TRUE(report.ok());
  for (const auto& outcome : report->entries) {
    ASSERT_TRUE(outcome.stored.ok());
    EXPECT_EQ(FormatDateTimeText(*outcome.stored), "2107/12/31 23:59:58");
  }
}

// Traditional encryption with a data descriptor checks the password against the DOS time.
// Info-ZIP writes every encrypted entry that way, into a pipe or into a file.
TEST(ZipEntryTime, EncryptedEntryWithDataDescriptorIsNotWritten) {
  for (const char* tool : {"zip", "unzip", "7zz"}) VELMOR_REQUIRE_TOOL(tool);
  TempDir dir;
  MakeTree(dir / "src", {{"secret.txt", "secret text\n"}});
  const ProcessResult piped = RunTool({"zip", "-q", "-X", "-e", "-P", "pw", "-", "secret.txt"}, dir / "src");
  WriteBytes(dir / "streamed.zip", ToBytes(piped.out));
  RunTool({"zip", "-q", "-X", "-e", "-P", "pw", (dir / "info.zip").string(), "secret.txt"}, dir / "src");

  for (const char* name : {"streamed.zip", "info.zip"}) {
    SCOPED_TRACE(name);
    const fs::path zip = dir / name;
    const Bytes before = ReadBytes(zip);
    // Byte 6 is the low flag byte of the first local header, which starts at offset 0: bit 0 means
    // encrypted, bit 3 means a data descriptor, together 0x09.
    ASSERT_EQ(before[6] & 0x09, 0x09) << "the fixture should be encrypted with a data descriptor";
    const ChangeReport report = ChangeOrFail(zip, CentralPositions(before));
    ASSERT_EQ(report.entries.size(), 1u);
    // The refusal belongs to the entry, not to the call, which still returns a report. A new time
    // would change the byte the password is checked against, and the right password would be
    // rejected.
    ASSERT_FALSE(report.entries[0].stored.ok());
    EXPECT_EQ(report.entries[0].stored.error().kind, EntryWriteError::ZipEncryptedWithDescriptor);
    EXPECT_EQ(ReadBytes(zip), before);
    RunTool({"unzip", "-tq", "-P", "pw", zip.string()});
  }

  // 7-Zip's ZipCrypto entries have no data descriptor: the check byte is the CRC's, so the
  // entry is written and still opens with its password.
  const fs::path sevenZip = dir / "7z.zip";
  RunTool({"7zz", "a", "-tzip", "-bd", "-bso0", "-ppw", "-mem=ZipCrypto", "-mtm=off", sevenZip.string(), "secret.txt"},
          dir / "src");
  // Same mask as above, but bit 3 must be clear: 0x01 is encrypted without a descriptor.
  ASSERT_EQ(ReadBytes(sevenZip)[6] & 0x09, 0x01);
  const ChangeReport written = ChangeOrFail(sevenZip, CentralPositions(ReadBytes(sevenZip)));
  ASSERT_TRUE(written.entries.at(0).stored.ok());
  RunTool({"unzip", "-tq", "-P", "pw", sevenZip.string()});
}

// An LZH level-0 header whose size byte is 0x50 and checksum 0x4B begins with "PK": it is an
// LZH header, and nothing may land at ZIP positions inside it.
TEST(ZipEntryTime, LzhHeaderBeginningWithPkIsRewrittenAsLzh) {
  VELMOR_REQUIRE_TOOL("lhasa");
  ScopedTimeZone zone("Asia/Tokyo");
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    LzhFixture entry{level, "", ToBytes("hello\n"), 0x2A2043A3};
    // The size byte leaves out itself and the checksum. At level 0 the fixed fields after them
    // take 22 bytes, so 22 + 58 = 80 = 0x50; level 1 adds an OS byte and a two-byte extended
    // header size, so 25 + 55 = 80.
    entry.name = std::string(level == 0 ? 58 : 55, 'n');  // H = 0x50
    Bytes archive;
    // Change one name byte until the checksum is 0x4B.
    for (int c = 0; c < 256; ++c) {
      // The checksum is the sum of the header bytes modulo 256, so stepping one byte through 256
      // values reaches each possible sum once.
      entry.name[0] = static_cast<char>(c);
      archive = BuildLzhArchive({entry});
      if (archive[1] == 0x4B) break;
    }
    ASSERT_EQ(archive[0], 0x50);
    ASSERT_EQ(archive[1], 0x4B);
    TempDir dir;
    const fs::path lzh = dir / "pk.lzh";
    WriteBytes(lzh, archive);

    const ChangeReport report = ChangeOrFail(lzh, {0});
    ASSERT_TRUE(report.entries.at(0).stored.ok());
    const Bytes after = ReadBytes(lzh);
    // Byte 1 is the checksum, which must follow the new time. The time itself is at 15, after
    // size, checksum, method and two four-byte sizes. A write at the ZIP offsets 10 or 12 would
    // touch bytes outside this set.
    std::set<std::int64_t> allowed{1};
    AllowRange(allowed, 15, 4);
    const auto headers = WalkLzh(archive);
    // A common extended header keeps a CRC of the whole header just after its type byte, so that
    // changes with the time too.
    for (const auto& ext : headers.at(0).extended) AllowRange(allowed, ext.offset + 1, 2);
    ExpectChangedOnlyAt(archive, after, allowed);
    EXPECT_EQ(Slice(after, 15, 4), kPinnedDos);
    RunTool({"lhasa", "t", lzh.string()});
  }
}

struct Tamper {
  const char* what;
  std::function<void(Bytes&, const ZipEntryAt&)> change;
  std::vector<EntryWriteError> expected;
};

// The archive changed after it was listed: the positions no longer hold what they held.
TEST(ZipEntryTime, ArchiveChangedAfterListingIsNotWritten) {
  VELMOR_REQUIRE_TOOL("zip");
  // The first two cuts differ in what is left: 20 bytes of the record, signature included but
  // short of its 46 fixed bytes, or nothing at the position at all. Byte 45 is the top byte of the
  // local offset, so 0x7F there points beyond 2 GB. A field of 0xFFFFFFFF refers to a ZIP64 extra
  // value, and the entry carries none.
  const Tamper tampers[] = {
      {"shortened inside the central directory",
       [](Bytes& b, const ZipEntryAt& e) { b.resize(static_cast<std::size_t>(e.central) + 20); },
       {EntryWriteError::HeaderPastEndOfFile}},
      {"shortened before the central directory",
       [](Bytes& b, const ZipEntryAt& e) { b.resize(static_cast<std::size_t>(e.central) - 2); },
       {EntryWriteError::NoHeaderAtPosition}},
      {"central signature overwritten",
       [](Bytes& b, const ZipEntryAt& e) { b[e.central + 3] = 0x07; },
       {EntryWriteError::NoHeaderAtPosition}},
      {"local header moved away",
       [](Bytes& b, const ZipEntryAt& e) { b[e.local + 2] = 0; },
       {EntryWriteError::ZipLocalHeaderMissing}},
      {"local offset past the end",
       [](Bytes& b, const ZipEntryAt& e) { b[e.central + 45] = 0x7F; },
       {EntryWriteError::ZipLocalHeaderMissing}},
      {"local offset marked as in a ZIP64 field it has not",
       [](Bytes& b, const ZipEntryAt& e) { std::fill_n(b.begin() + e.central + 42, 4, 0xFF); },
       {EntryWriteError::ZipExtraValueMissing}},
      {"size marked as in a ZIP64 field it has not",
       [](Bytes& b, const ZipEntryAt& e) { std::fill_n(b.begin() + e.central + 24, 4, 0xFF); },
       {EntryWriteError::ZipExtraValueMissing}},
  };
  TempDir dir;
  const fs::path made = MakeInfoZip(dir, SampleTree(), {"-X"});
  const Bytes original = ReadBytes(made);
  const auto entries = WalkZip(original);
  const ZipEntryAt last = entries.back();
  for (const auto& tamper : tampers) {
    SCOPED_TRACE(tamper.what);
    // Each case starts from a fresh copy, so damage does not add up and the offsets in last stay
    // valid.
    Bytes changed = original;
    tamper.change(changed, last);
    const fs::path zip = dir / "changed.zip";
    WriteBytes(zip, changed);
    const ChangeReport report = ChangeOrFail(zip, {last.central});
    ASSERT_EQ(report.entries.size(), 1u);
    ASSERT_FALSE(report.entries[0].stored.ok());
    EXPECT_EQ(report.entries[0].stored.error().kind, tamper.expected.at(0));
    // The reported position is the central one that was passed in, even when the local header is
    // at fault.
    EXPECT_EQ(report.entries[0].stored.error().position, last.central);
    EXPECT_EQ(ReadBytes(zip), changed);
  }
}

TEST(ZipEntryTime, DryRunComputesTheTimeAndWritesNothing) {
  VELMOR_REQUIRE_TOOL("zip");
  ScopedTimeZone zone("Asia/Tokyo");
  TempDir dir;
  // Made without -X, so zip may also store its extra time fields; the dry run has to cope with
  // those as well.
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  const Bytes before = ReadBytes(zip);
  ChangeOptions options;
  options.dryRun = true;
  const ChangeReport report = ChangeOrFail(zip, CentralPositions(before), PickedTestTime(), options);
  ASSERT_FALSE(report.entries.empty());
  for (const auto& outcome : report.entries) {
    ASSERT_TRUE(outcome.stored.ok());
    EXPECT_EQ(FormatDateTimeText(*outcome.stored), "2010/05/01 12:34:56");
  }
  EXPECT_EQ(ReadBytes(zip), before);
}

}  // namespace
}  // namespace velmor::test
