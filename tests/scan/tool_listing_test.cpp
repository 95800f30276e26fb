// Archives written by the real tools list as the tools themselves list them: names as
// zipinfo (the stored bytes) and 7-Zip show them, or as bsdtar reads them in CP932; sizes
// and times as zipinfo, 7-Zip and lhasa show them.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <ostream>

#include "core/code_page.h"
#include "core/entry_name_text.h"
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
    listing.entries.push_back(
        {EntryNameText(entry, codePage), std::to_string(entry.UncompressedSize()), TimeText(EntryTime(entry))});
    listing.positions.push_back(entry.HeaderPos);
  };
  EXPECT_TRUE(scanner.Execute());
  return listing;
}

enum class Field { Name, Size, Time, Date };

// The listed fields, one string per entry, so that lists compare and print whole.
std::vector<std::string> Rows(const std::vector<WitnessEntry>& entries, const std::vector<Field>& fields) {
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

// What a witness lists for an archive, and the fields our listing (names read in `codePage`)
// must show alike.
struct Agreement {
  const char* witness;
  std::function<std::vector<WitnessEntry>(const fs::path&)> list;
  std::vector<Field> fields;
  CodePage codePage = CodePage::Default();
};

// The files given to the tool, as our listing must name them.
std::vector<WitnessEntry> TreeNames(const fs::path&) {
  std::vector<WitnessEntry> names;
  for (const auto& f : SampleTree()) names.push_back({f.path, "", ""});
  return names;
}

struct ToolCase {
  std::string name;
  std::vector<const char*> tools;
  std::function<fs::path(const TempDir&)> make;
  std::size_t entries;
  std::vector<Agreement> agreements;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

std::vector<ToolCase> ToolCases() {
  using enum Field;
  std::vector<ToolCase> cases{
      // Info-ZIP stores the UTF-8 names of this system without the UTF-8 flag: with no setting
      // they read as UTF-8, as zipinfo and 7-Zip show them; read as CP932 alone they agree with
      // bsdtar reading them so.
      {"InfoZip",
       {"zip", "zipinfo", "7zz", "bsdtar"},
       [](const TempDir& d) { return MakeInfoZip(d, SampleTree()); },
       SampleTree().size(),
       {{"zipinfo", ZipinfoList, {Name, Size, Time}},
        {"7-Zip", SevenZipList, {Name, Size, Time}},
        {"bsdtar", BsdtarList, {Name, Size}, CodePage::Cp932()}}},
      {"SevenZipZipWithUtf8FlaggedNames",
       {"7zz", "zipinfo"},
       [](const TempDir& d) { return Make7zZip(d, SampleTree()); },
       SampleTree().size(),
       {{"zipinfo", ZipinfoList, {Name, Size, Time}}, {"7-Zip", SevenZipList, {Name, Size, Time}}}},
      // Sizes and times come from the central records, not from the zeroed local headers.
      {"StreamedZipWithDataDescriptors",
       {"zip", "zipinfo"},
       [](const TempDir& d) { return MakeStreamedZip(d, SampleTree()); },
       SampleTree().size(),
       {{"zipinfo", ZipinfoList, {Name, Size, Time}}}},
      {"PythonZipWithCp932AndUtf8Names",
       {"python3", "bsdtar"},
       [](const TempDir& d) {
         return MakePythonZip(d, {{ToShiftJis("日本語.txt"), "abc", false},
                                  {"名前.txt", "de", true},
                                  {ToShiftJis("表示/"), "", false, "1999-09-09 09:09:08"}});
       },
       3,
       {{"the names given to Python",
         [](const fs::path&) {
           return std::vector<WitnessEntry>{{"日本語.txt", "3", "2001/02/03 04:05:06"},
                                            {"名前.txt", "2", "2001/02/03 04:05:06"},
                                            {"表示/", "0", "1999/09/09 09:09:08"}};
         },
         {Name, Size, Time}},
        {"bsdtar", BsdtarList, {Name, Size}}}},
  };
  // Directories and the Japanese names whose Shift-JIS bytes hold 0x5C come out whole.
  for (const int level : {0, 1, 2}) {
    cases.push_back({"JlhaLevel" + std::to_string(level),
                     {"jlha", "bsdtar", "7zz", "lhasa"},
                     [level](const TempDir& d) { return MakeJlha(d, SampleTree(), level); },
                     SampleTree().size(),
                     {{"the files given to jlha", TreeNames, {Name}},
                      {"bsdtar", BsdtarList, {Name, Size}},
                      {"7-Zip", SevenZipList, {Size, Time}},
                      {"lhasa", LhasaList, {Size, Date}}}});
  }
  return cases;
}

class ToolListing : public ::testing::TestWithParam<ToolCase> {};
INSTANTIATE_TEST_SUITE_P(Tools, ToolListing, ::testing::ValuesIn(ToolCases()),
                         [](const auto& info) { return info.param.name; });

TEST_P(ToolListing, ListsAsTheToolsDo) {
  const ToolCase& c = GetParam();
  for (const char* tool : c.tools) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path archive = c.make(dir);
  ASSERT_EQ(OurListing(archive).entries.size(), c.entries);
  for (const Agreement& a : c.agreements) {
    SCOPED_TRACE(a.witness);
    EXPECT_EQ(Rows(OurListing(archive, a.codePage).entries, a.fields), Rows(a.list(archive), a.fields));
  }
}

// A stub in front moves every header position by its length and changes nothing else.
TEST(SelfExtractingListing, ListsLikeThePlainArchive) {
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

// VELMOR_CODEPAGE=CP932 reads the Info-ZIP names in CP932 alone, as bsdtar reads them so.
TEST(ToolListingSetting, InfoZipNamesInCp932WhenTheVariableSaysSo) {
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

class JlhaUtf8Listing : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Levels, JlhaUtf8Listing, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// Names stored in UTF-8 (as LHa for UNIX stores them on a UTF-8 system without kanji
// conversion) read as UTF-8 with no setting, as 7-Zip shows them. Level 0 separates folders
// with "\", which must not be taken as the second byte of a CP932 character: in CP932, the
// last byte of あ (0xE3 0x81 0x82) begins one.
TEST_P(JlhaUtf8Listing, ListsAsSevenZipShowsThem) {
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
