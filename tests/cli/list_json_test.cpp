// velmor-cli list --json, byte for byte, on archives with every kind of extended time field
// (well formed, short, damaged, of kinds the writer leaves alone) and names that need escaping:
// the output is pinned so that faster formatting cannot change a byte of it.

#include <gtest/gtest.h>

#include "support/byte_fixtures.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

// Low byte first, as ZIP and LZH store numbers. One call can also write two 16-bit fields:
// 0x0018'0001 gives 01 00 18 00, which reads as tag 1, size 24.
Bytes Le32(std::uint32_t v) {
  Bytes b;
  AppendLe32(b, v);
  return b;
}

// The low half goes first. The first cast drops the upper 32 bits on purpose, and the shift then
// brings them down for the second call.
Bytes Le64(std::uint64_t v) {
  Bytes b;
  AppendLe32(b, static_cast<std::uint32_t>(v));
  AppendLe32(b, static_cast<std::uint32_t>(v >> 32));
  return b;
}

// Joins the parts in the order given. A braced part such as {0x07} is a run of single bytes, so
// flags and numbers can be mixed in one call.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) Append(all, part);
  return all;
}

// 2015-06-15 03:34:56 UTC (summer in New York), 2015-12-15 03:34:56 UTC (winter), as Unix seconds and FILETIME.
constexpr std::uint32_t kSummer = 1434339296;
// Exactly 183 days after kSummer, at the same UTC time of day. Tokyo shows 12:34:56 for both; New
// York shows 23:34:56 in summer and 22:34:56 in winter, each on the day before, so a fixed offset
// for the zone would be caught.
constexpr std::uint32_t kWinter = 1450150496;
// FILETIME counts 100-nanosecond ticks from 1601, which is 11644473600 seconds before the Unix
// epoch. The ull suffix makes the sum 64-bit; in 32 bits it would overflow. The added 1234567
// ticks give each time a fraction of 0.1234567 seconds.
constexpr std::uint64_t FileTime(std::uint32_t unix) { return (unix + 11644473600ull) * 10'000'000ull + 1234567; }

// The fixed part of a ZIP local header takes 30 bytes and the name follows it. As an offset in the
// file this holds for a header at position 0 only.
constexpr std::size_t kLocalNameOffset = 30;

fs::path VariedZip(const TempDir& dir) {
  // Four reserved bytes, then tag 1 with 24 bytes of data: the modification, access and creation
  // times, in that order. The access time is 0.
  const Bytes ntfsTimes = Cat({Le32(0), Le32(0x0018'0001), Le64(FileTime(kSummer)), Le64(0), Le64(FileTime(kWinter))});
  // Most names tell the case. In ut-short.txt the flags 0x07 announce three times but one follows;
  // in ut-cut.txt the second time stops after two bytes. The last record of past.txt claims 64
  // bytes and has none, and past-ut.txt claims 9 and has 5.
  const fs::path zip = MakeZipWithExtras(
      dir, {
               {"plain.txt", {}},
               {"dir/", {}},
               {"ut-full.txt", ExtraRecord(0x5455, Cat({{0x07}, Le32(kSummer), Le32(kWinter), Le32(0xFFFF'FFFF)}))},
               {"ut-short.txt", ExtraRecord(0x5455, Cat({{0x07}, Le32(kWinter)}))},
               {"ut-cut.txt", ExtraRecord(0x5455, Cat({{0x03}, Le32(kSummer), {0x01, 0x02}}))},
               {"ut-empty.txt", ExtraRecord(0x5455, {})},
               {"ntfs.txt", ExtraRecord(0x000A, ntfsTimes)},
               {"ntfs-size.txt", ExtraRecord(0x000A, Cat({Le32(0), Le32(0x0010'0001), Le64(1), Le64(2)}))},
               {"ntfs-huge.txt",
                ExtraRecord(0x000A, Cat({Le32(0), Le32(0x0018'0001), Le64(~0ull), Le64(FileTime(kWinter)), Le64(1)}))},
               {"ux.txt", ExtraRecord(0x5855, Cat({Le32(kWinter), Le32(kSummer)}))},
               {"ux-short.txt", ExtraRecord(0x5855, Le32(kWinter))},
               {"pkware.txt", ExtraRecord(0x000D, Cat({Le32(kSummer), Le32(kWinter), Le32(0x03E8'03E8)}))},
               {"vms.txt", ExtraRecord(0x000C, Le64(42))},
               {"mac.txt", Cat({ExtraRecord(0x334D, Le32(7)), ExtraRecord(0x07C8, {}), ExtraRecord(0x4D63, {}),
                                ExtraRecord(0x4D49, {})})},
               {"many.txt", Cat({ExtraRecord(0x5455, Cat({{0x01}, Le32(kWinter)})),
                                 ExtraRecord(0x000A, ntfsTimes),
                                 ExtraRecord(0x1234, Le32(9)),
                                 ExtraRecord(0x5855, Cat({Le32(1), Le32(2)})),
                                 {0, 0, 0}})},
               {"past.txt", Cat({ExtraRecord(0x5455, Cat({{0x01}, Le32(kSummer)})), Bytes{0x0A, 0x00, 0x40, 0x00}})},
               {"past-ut.txt", Cat({Bytes{0x55, 0x54, 0x09, 0x00, 0x03}, Le32(kSummer)})},
               {"tab\there \"q\" \\ \x01\x1F\x7F.txt", ExtraRecord(0x5455, Cat({{0x01}, Le32(kSummer)}))},
               {"表示/ソ.txt", ExtraRecord(0x5455, Cat({{0x01}, Le32(kWinter)}))},
           });
  // The first local header names another file: listed from its central record, its time
  // fields cannot be read.
  Bytes bytes = ReadBytes(zip);
  // Replaces one letter with another, so no length or offset in the archive moves.
  bytes.at(kLocalNameOffset) = 'P';
  WriteBytes(zip, bytes);
  return zip;
}

// One archive with header levels 0, 1 and 2. The level 2 entry gives its time as Unix seconds,
// where the others use the packed DOS form, and has its name in extended header 0x01, which is why
// the name field is empty. Type 0x7F appears twice, with different lengths.
fs::path VariedLzh(const TempDir& dir) {
  const Bytes unixArea = Cat({{'U', 0x00}, Le32(kWinter), {0xA4, 0x81, 0xE8, 0x03, 0xE8, 0x03}});
  const std::vector<LzhFixture> entries{
      {0, "level0.txt", ToBytes("zero"), 0x46CF'645C, {}, unixArea},
      {0, "level0-bare.txt", ToBytes("bare"), 0x46CF'645C},
      {1, "level1.txt", ToBytes("one"), 0x46CF'645C, {{0x54, Le32(kSummer)}}},
      {2,
       "",
       ToBytes("two"),
       kSummer,
       {{0x01, NameData("level2 \"q\".txt")},
        {0x41, WindowsTimesData(FileTime(kWinter), FileTime(kSummer), 0)},
        {0x54, Le32(kWinter)},
        {0x7F, Bytes(16, 0x11)},
        {0xFF, Bytes(20, 0x22)},
        {0x7F, Bytes(8, 0x33)}}},
  };
  const fs::path path = dir / "varied.lzh";
  WriteBytes(path, BuildLzhArchive(entries));
  return path;
}

// The listings as velmor-cli printed them before its JSON formatting was made faster.
std::string Golden(const std::string& name) {
  // Found through the source folder, so the test does not depend on the folder it is run from.
  const Bytes bytes = ReadBytes(fs::path(VELMOR_SOURCE_DIR) / "tests/cli/golden" / name);
  return {bytes.begin(), bytes.end()};
}

// Each archive is built once and listed in two time zones.
TEST(ListJson, VariedArchivesPrintExactly) {
  VELMOR_REQUIRE_TOOL("python3");
  TempDir dir;
  const std::string zip = VariedZip(dir).string();
  const std::string lzh = VariedLzh(dir).string();
  struct Case {
    const char* zone;
    std::string archive;
    std::string golden;
  };
  const std::vector<Case> cases{
      {"Asia/Tokyo", zip, "varied-zip.tokyo.json"},
      {"America/New_York", zip, "varied-zip.new-york.json"},
      {"Asia/Tokyo", lzh, "varied-lzh.tokyo.json"},
      {"America/New_York", lzh, "varied-lzh.new-york.json"},
  };
  for (const Case& c : cases) {
    // Must be in place before velmor-cli starts, and ends with the iteration so that the next case
    // sets its own.
    ScopedTimeZone zone(c.zone);
    const ProcessResult r = test::Run({VELMOR_CLI_PATH, "list", "--json", c.archive}, {}, {}, kJapanese);
    EXPECT_EQ(r.exitCode, 0) << c.golden << r.err;
    // Compares every byte. Adding, resizing or reordering entries in the builders also shifts the
    // header positions that are printed, so both zones' golden files for that archive change
    // together.
    EXPECT_EQ(r.out, Golden(c.golden)) << c.golden;
  }
}

}  // namespace
}  // namespace velmor::test
