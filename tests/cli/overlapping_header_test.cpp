// A central record may point at a copy of a local header that sits inside another entry's
// data. The copy checks out as a header (7-Zip and Python test the file clean), but writing a
// time into it changes the other entry's bytes: such an entry is refused with its reason,
// and every other entry is written. A header right after a data descriptor, signed or not,
// is no copy.

#include <gtest/gtest.h>

#include <fstream>

#include "cli_runner.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPicked = "2010/05/01 12:34:57";

// a.txt, then b.txt. "copy": a.txt's data holds a copy of b.txt's header, name and data, and
// b.txt's central record points at the copy ("copy64": through its ZIP64 field); "comment":
// the copy is a.txt's comment in the central directory; "unwalkable": b.txt's record comes
// first and claims two bytes more than it has. "sound":
// it points at b.txt's own header. "unsigned"/"signed": both entries have data descriptors
// (without or with their signature) and b.txt's header follows a.txt's descriptor.
constexpr const char* kBuilder = R"(import struct, sys, zlib
shape, out = sys.argv[1], sys.argv[2]
TIME, DATE = 0x2000, 0x2a43
described = shape in ('unsigned', 'signed')
def local(name, data):
    flags, crc, size = (8, 0, 0) if described else (0, zlib.crc32(data), len(data))
    header = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, flags, 0, TIME, DATE, crc, size, size, len(name), 0)
    descriptor = b''
    if described:
        descriptor = (b'PK\x07\x08' if shape == 'signed' else b'') + struct.pack('<III', zlib.crc32(data), len(data), len(data))
    return header + name + data + descriptor
def central(name, data, offset, zip64, comment=b'', comment_length=None):
    extra = struct.pack('<HHQ', 1, 8, offset) if zip64 else b''
    if comment_length is None:
        comment_length = len(comment)
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45 if zip64 else 20, 20, 8 if described else 0, 0,
                       TIME, DATE, zlib.crc32(data), len(data), len(data), len(name), len(extra), comment_length, 0, 0, 0,
                       0xFFFFFFFF if zip64 else offset) + name + extra + comment
b_data = b'bbbb'
b_header = local(b'b.txt', b_data)
a_data = b'aa' + b_header + b'aa' if shape.startswith('copy') or shape == 'unwalkable' else b'aaaa'
body = local(b'a.txt', a_data)
copy_at = 30 + 5 + 2
b_at = len(body)
body += b_header
if shape == 'unwalkable':
    # b.txt's record claims a comment it does not have: a walk from record to record misses
    # a.txt's record, which a search of the directory finds.
    cd = central(b'b.txt', b_data, copy_at, False, b'', 2) + central(b'a.txt', a_data, 0, False)
elif shape == 'comment':
    cd = central(b'a.txt', a_data, 0, False, b_header) + central(b'b.txt', b_data, len(body) + 46 + 5, False)
else:
    cd = central(b'a.txt', a_data, 0, False) + central(b'b.txt', b_data, copy_at if shape.startswith('copy') else b_at, shape == 'copy64')
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, len(cd), len(body), 0)
open(out, 'wb').write(body + cd + end)
)";

fs::path Build(const TempDir& dir, const std::string& shape) {
  const fs::path script = dir / "overlap.py";
  std::ofstream(script) << kBuilder;
  const fs::path out = dir / (shape + ".zip");
  RunTool({"python3", script.string(), shape, out.string()});
  return out;
}

// The bytes of a.txt's data as 7-Zip extracts them.
std::string DataOfA(const fs::path& archive) { return RunTool({"7zz", "e", "-so", archive.string(), "a.txt"}).out; }

TEST(OverlappingLocalHeader, ACopyInsideAnotherEntryIsRefusedAndTheRestWritten) {
  for (const char* tool : {"python3", "7zz", "unzip"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  for (const std::string shape : {"copy", "copy64"}) {
    SCOPED_TRACE(shape);
    TempDir dir;
    const fs::path archive = Build(dir, shape);
    // What the copy looks like to the tools: 7-Zip tests it clean, unzip sees the overlap.
    RunTool({"7zz", "t", archive.string()});
    EXPECT_NE(test::Run({"unzip", "-tq", archive.string()}).exitCode, 0);
    const std::string before = DataOfA(archive);
    ASSERT_EQ(ListedNames(archive), (std::vector<std::string>{"a.txt", "b.txt"}));

    const ProcessResult listed = Cli({"list", "--json", archive.string()});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const std::string reason = "ローカルヘッダーが他の書庫内ファイルの範囲内にあるため変更していません";
    const auto second = listed.out.find("b.txt");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(listed.out.find("not_written"), listed.out.find("not_written", second)) << "only b.txt:\n" << listed.out;
    EXPECT_NE(listed.out.find(reason, second), std::string::npos) << listed.out;

    const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("a.txt"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("b.txt"), std::string::npos) << r.out;
    EXPECT_EQ(DataOfA(archive), before);
    RunTool({"7zz", "t", archive.string()});
    EXPECT_EQ(List(archive)[0].time, "2010/05/01 12:34:56");
  }
}

// The entry whose data holds the copy counts even where the listing does not reach it: its
// record is found by a search of the directory.
TEST(OverlappingLocalHeader, AnEntryOnlyASearchFindsStillCoversTheCopy) {
  VELMOR_REQUIRE_TOOL("python3");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path archive = Build(dir, "unwalkable");
  const Bytes before = ReadBytes(archive);
  ASSERT_EQ(ListedNames(archive), std::vector<std::string>{"b.txt"});
  const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
  EXPECT_NE(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("ローカルヘッダーが他の書庫内ファイルの範囲内にある"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(archive), before);
}

TEST(OverlappingLocalHeader, ACopyInsideTheDirectoryIsRefused) {
  VELMOR_REQUIRE_TOOL("python3");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path archive = Build(dir, "comment");
  const Bytes before = ReadBytes(archive);
  const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_NE(r.err.find("ローカルヘッダーが他の書庫内ファイルの範囲内にある"), std::string::npos) << r.err;
  // Only a.txt's two time fields changed; the comment that holds the copy did not.
  const Bytes after = ReadBytes(archive);
  ASSERT_EQ(after.size(), before.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
  EXPECT_LE(changed, 8u);
  EXPECT_GT(changed, 0u);
  const std::size_t comment = before.size() - 22 - (46 + 5) - (46 + 5 + 35 + 4) + 46 + 5;
  EXPECT_TRUE(std::equal(before.begin() + comment, before.begin() + comment + 39, after.begin() + comment));
}

TEST(OverlappingLocalHeader, HeadersThatFollowEachOtherAreAllWritten) {
  for (const char* tool : {"python3", "unzip"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  for (const std::string shape : {"sound", "unsigned", "signed"}) {
    SCOPED_TRACE(shape);
    TempDir dir;
    const fs::path archive = Build(dir, shape);
    RunTool({"unzip", "-tq", archive.string()});
    const ProcessResult listed = Cli({"list", "--json", archive.string()});
    EXPECT_EQ(listed.out.find("not_written"), std::string::npos) << listed.out;
    const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    RunTool({"unzip", "-tq", archive.string()});
    for (const Listed& row : List(archive)) EXPECT_EQ(row.time, "2010/05/01 12:34:56") << row.name;
  }
}

}  // namespace
}  // namespace velmor::test
