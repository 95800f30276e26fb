// The fixtures are what the tests say they are: the tools wrote the layouts asked for.

#include "support/tool_archives.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmor::test {
namespace {

// Compares raw bytes, so a needle in Shift-JIS matches only those exact bytes. An empty needle is
// found in anything but an empty haystack.
bool Contains(const Bytes& haystack, const std::string& needle) {
  const Bytes bytes = ToBytes(needle);
  return std::search(haystack.begin(), haystack.end(), bytes.begin(), bytes.end()) != haystack.end();
}

TEST(ToolArchives, InfoZipAndSevenZipWriteTheTree) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("7zz");
  VELMOR_REQUIRE_TOOL("zipinfo");
  TempDir dir;
  for (const auto& zip : {MakeInfoZip(dir, SampleTree()), Make7zZip(dir, SampleTree())}) {
    // With -1, zipinfo prints bare entry names, one to a line, so a plain text search is enough.
    const ProcessResult list = RunTool({"zipinfo", "-1", zip.string()});
    EXPECT_NE(list.out.find("docs/manual.txt"), std::string::npos) << zip;
    EXPECT_NE(list.out.find("readme.txt"), std::string::npos) << zip;
  }
}

TEST(ToolArchives, StreamedZipUsesDataDescriptors) {
  VELMOR_REQUIRE_TOOL("zip");
  TempDir dir;
  const Bytes zip = ReadBytes(MakeStreamedZip(dir, SampleTree()));
  // 30 bytes is the fixed part of a ZIP local header. The ASSERT ends the test before the
  // unchecked index below could run past a shorter file.
  ASSERT_GE(zip.size(), 30u);
  // Bit 3 of the flags at offset 6 says that the CRC and sizes follow the entry's data.
  EXPECT_TRUE(zip[6] & 0x08) << "the first local header has no data-descriptor flag";
  EXPECT_TRUE(Contains(zip, "PK\x07\x08"));
}

TEST(ToolArchives, JlhaStoresShiftJisNamesAtEveryLevel) {
  VELMOR_REQUIRE_TOOL("jlha");
  VELMOR_REQUIRE_TOOL("lhasa");
  TempDir dir;
  for (int level : {0, 1, 2}) {
    const auto lzh = MakeJlha(dir, SampleTree(), level, "l" + std::to_string(level) + ".lzh");
    const Bytes bytes = ReadBytes(lzh);
    // Byte 20 holds the header level in levels 0, 1 and 2 alike.
    EXPECT_EQ(bytes.at(20), level);
    // The second byte of ソ in Shift-JIS is 0x5C, the backslash, so a tool that took it for a path
    // separator would break the name.
    EXPECT_TRUE(Contains(bytes, ToShiftJis("ソ.txt"))) << "level " << level;
    RunTool({"lhasa", "t", lzh.string()});
  }
}

TEST(ToolArchives, PythonZipKeepsNameBytesAndFlag) {
  VELMOR_REQUIRE_TOOL("python3");
  TempDir dir;
  const std::string sjis = ToShiftJis("日本語.txt");
  const Bytes zip = ReadBytes(MakePythonZip(dir, {{sjis, "a", false}, {"名前.txt", "b", true}}));
  EXPECT_TRUE(Contains(zip, sjis));
  EXPECT_TRUE(Contains(zip, "名前.txt"));
  // The flags are a little-endian 16-bit field at offset 6, so bit 11 (0x0800) is 0x08 in byte 7.
  EXPECT_EQ(zip.at(7) & 0x08, 0);  // first entry: bit 11 clear
  const Bytes local = ToBytes(std::string("PK\x03\x04", 4));
  // Starting at 4 steps over the first entry's own signature, which would otherwise be found
  // again.
  const auto second = std::search(zip.begin() + 4, zip.end(), local.begin(), local.end());
  ASSERT_LT(second + 8, zip.end());
  EXPECT_EQ(second[7] & 0x08, 0x08);  // second entry: bit 11 set
}

TEST(ToolArchives, SelfExtractingZipTestsClean) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("unzip");
  TempDir dir;
  const auto sfx = MakeSelfExtractingZip(dir, MakeInfoZip(dir, SampleTree()), ToBytes("MZ stub\x90\x90"));
  RunTool({"unzip", "-tq", sfx.string()});
}

}  // namespace
}  // namespace velmor::test
