// Archives written by the real tools list as the tools themselves list them: names as
// zipinfo (the stored bytes) and 7-Zip show them, or as bsdtar reads them in CP932; sizes
// and times as zipinfo, 7-Zip and lhasa show them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/code_page.h"
#include "core/entry_row.h"
#include "scan/zip_thread.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

struct Listing {
  std::vector<WitnessEntry> entries;
  std::vector<std::int64_t> positions;
};

Listing OurListing(const fs::path& archive, const CodePage& codePage = CodePage::Default()) {
  Listing listing;
  TZipThread scanner;
  scanner.FFileName = archive.string();
  scanner.FCodePage = codePage;
  scanner.FOnItem = [&](TZipThread&, const TZipHeader& entry) {
    const EntryRow row = MakeEntryRow(entry, codePage);
    listing.entries.push_back({row.name, std::to_string(entry.UncompressedSize()), row.timeText});
    listing.positions.push_back(entry.HeaderPos);
  };
  EXPECT_TRUE(scanner.Execute());
  return listing;
}

enum class Field { Name, Size, Time, Date };

// The listed fields, one string per entry, so that lists compare and print whole.
std::vector<std::string> Rows(const std::vector<WitnessEntry>& entries, std::initializer_list<Field> fields) {
  std::vector<std::string> rows;
  for (const auto& e : entries) {
    std::string row;
    for (const Field f : fields) {
      row += f == Field::Name ? e.name : f == Field::Size ? e.size : f == Field::Time ? e.time : e.time.substr(0, 10);
      row += " | ";
    }
    rows.push_back(row);
  }
  return rows;
}

// Info-ZIP stores the UTF-8 names of this system without the UTF-8 flag: with no setting
// they read as UTF-8, as zipinfo and 7-Zip show them.
TEST(ToolListing, InfoZip) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("zipinfo");
  VELMOR_REQUIRE_TOOL("7zz");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  const Listing ours = OurListing(zip);
  ASSERT_EQ(ours.entries.size(), SampleTree().size());
  EXPECT_EQ(Rows(ours.entries, {Field::Name, Field::Size, Field::Time}),
            Rows(ZipinfoList(zip), {Field::Name, Field::Size, Field::Time}));
  EXPECT_EQ(Rows(ours.entries, {Field::Name, Field::Size, Field::Time}),
            Rows(SevenZipList(zip), {Field::Name, Field::Size, Field::Time}));
}

// VELMOR_CODEPAGE=CP932 still reads them in CP932 alone, as bsdtar reads them so.
TEST(ToolListing, InfoZipNamesInCp932WhenTheVariableSaysSo) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("bsdtar");
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  setenv(kCodePageVariable, "CP932", 1);
  const auto codePage = ArchiveCodePageFromEnvironment();
  unsetenv(kCodePageVariable);
  ASSERT_TRUE(codePage);
  const Listing ours = OurListing(zip, *codePage);
  EXPECT_EQ(Rows(ours.entries, {Field::Name, Field::Size}), Rows(BsdtarList(zip), {Field::Name, Field::Size}));
  EXPECT_EQ(ours.entries.at(3).name, "陦ｨ遉ｺ/");  // 表示/
}

TEST(ToolListing, SevenZipZipWithUtf8FlaggedNames) {
  VELMOR_REQUIRE_TOOL("7zz");
  VELMOR_REQUIRE_TOOL("zipinfo");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path zip = Make7zZip(dir, SampleTree());
  const Listing ours = OurListing(zip);
  ASSERT_EQ(ours.entries.size(), SampleTree().size());
  EXPECT_EQ(Rows(ours.entries, {Field::Name, Field::Size, Field::Time}),
            Rows(ZipinfoList(zip), {Field::Name, Field::Size, Field::Time}));
  EXPECT_EQ(Rows(ours.entries, {Field::Name, Field::Size, Field::Time}),
            Rows(SevenZipList(zip), {Field::Name, Field::Size, Field::Time}));
}

TEST(ToolListing, StreamedZipWithDataDescriptors) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("zipinfo");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path zip = MakeStreamedZip(dir, SampleTree());
  const Listing ours = OurListing(zip);
  ASSERT_EQ(ours.entries.size(), SampleTree().size());
  // Sizes and times come from the central records, not from the zeroed local headers.
  EXPECT_EQ(Rows(ours.entries, {Field::Name, Field::Size, Field::Time}),
            Rows(ZipinfoList(zip), {Field::Name, Field::Size, Field::Time}));
}

TEST(ToolListing, PythonZipWithCp932AndUtf8Names) {
  VELMOR_REQUIRE_TOOL("python3");
  VELMOR_REQUIRE_TOOL("bsdtar");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path zip = MakePythonZip(dir, {{ToShiftJis("日本語.txt"), "abc", false},
                                           {"名前.txt", "de", true},
                                           {ToShiftJis("表示/"), "", false, "1999-09-09 09:09:08"}});
  const Listing ours = OurListing(zip);
  EXPECT_EQ(Rows(ours.entries, {Field::Name, Field::Size, Field::Time}),
            (std::vector<std::string>{"日本語.txt | 3 | 2001/02/03 04:05:06 | ",
                                      "名前.txt | 2 | 2001/02/03 04:05:06 | ", "表示/ | 0 | 1999/09/09 09:09:08 | "}));
  EXPECT_EQ(Rows(ours.entries, {Field::Name, Field::Size}), Rows(BsdtarList(zip), {Field::Name, Field::Size}));
}

TEST(ToolListing, SelfExtractingZipListsLikeThePlainOne) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("zipinfo");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path plain = MakeInfoZip(dir, SampleTree());
  Bytes stub = ToBytes("MZ");
  stub.resize(5000, 0x90);
  const fs::path sfx = MakeSelfExtractingZip(dir, plain, stub);
  const Listing fromPlain = OurListing(plain);
  const Listing fromSfx = OurListing(sfx);
  EXPECT_EQ(Rows(fromSfx.entries, {Field::Name, Field::Size, Field::Time}),
            Rows(fromPlain.entries, {Field::Name, Field::Size, Field::Time}));
  ASSERT_EQ(fromSfx.positions.size(), fromPlain.positions.size());
  for (std::size_t i = 0; i < fromSfx.positions.size(); ++i) {
    EXPECT_EQ(fromSfx.positions[i], fromPlain.positions[i] + 5000);
  }
  EXPECT_EQ(Rows(fromSfx.entries, {Field::Size, Field::Time}), Rows(ZipinfoList(sfx), {Field::Size, Field::Time}));
}

class JlhaListing : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Levels, JlhaListing, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST_P(JlhaListing, ListsAsBsdtarSevenZipAndLhasa) {
  VELMOR_REQUIRE_TOOL("jlha");
  VELMOR_REQUIRE_TOOL("bsdtar");
  VELMOR_REQUIRE_TOOL("7zz");
  VELMOR_REQUIRE_TOOL("lhasa");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path lzh = MakeJlha(dir, SampleTree(), GetParam());
  const Listing ours = OurListing(lzh);
  ASSERT_EQ(ours.entries.size(), SampleTree().size());
  // Directories and the Japanese names whose Shift-JIS bytes hold 0x5C come out whole.
  std::vector<std::string> expectedNames;
  for (const auto& f : SampleTree()) expectedNames.push_back(f.path + " | ");
  EXPECT_EQ(Rows(ours.entries, {Field::Name}), expectedNames);
  EXPECT_EQ(Rows(ours.entries, {Field::Name, Field::Size}), Rows(BsdtarList(lzh), {Field::Name, Field::Size}));
  EXPECT_EQ(Rows(ours.entries, {Field::Size, Field::Time}), Rows(SevenZipList(lzh), {Field::Size, Field::Time}));
  EXPECT_EQ(Rows(ours.entries, {Field::Size, Field::Date}), Rows(LhasaList(lzh), {Field::Size, Field::Date}));
}

// Names stored in UTF-8 (as LHa for UNIX stores them on a UTF-8 system without kanji
// conversion) read as UTF-8 with no setting, as 7-Zip shows them. Level 0 separates folders
// with "\", which must not be taken as the second byte of a CP932 character: in CP932, the
// last byte of あ (0xE3 0x81 0x82) begins one.
TEST_P(JlhaListing, Utf8NamesListAsSevenZipShowsThem) {
  VELMOR_REQUIRE_TOOL("jlha");
  VELMOR_REQUIRE_TOOL("7zz");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  std::vector<TreeFile> tree = SampleTree();
  tree.push_back({"あ/", ""});
  tree.push_back({"あ/い.txt", "i"});
  const fs::path lzh = MakeJlhaUtf8(dir, tree, GetParam());
  const Listing ours = OurListing(lzh);
  std::vector<std::string> expectedNames;
  for (const auto& f : tree) expectedNames.push_back(f.path + " | ");
  EXPECT_EQ(Rows(ours.entries, {Field::Name}), expectedNames);
  EXPECT_EQ(Rows(ours.entries, {Field::Name, Field::Size, Field::Time}),
            Rows(SevenZipList(lzh), {Field::Name, Field::Size, Field::Time}));
}

}  // namespace
}  // namespace velmor::test
