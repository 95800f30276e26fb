// Finding the version block in files: Windows programs made by the MinGW toolchain, our own
// executables' section, hostile headers, and names that are no regular file.

#include "version/version_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/byte_order.h"
#include "support/pe_fixtures.h"
#include "support/test_support.h"
#include "version/version_resource.h"

namespace velmor {
namespace {

using test::Bytes;

// The do and while (0) make the three checks one statement, so the macro takes a semicolon like a
// call.
#define VELMOR_REQUIRE_MINGW()                         \
  do {                                                 \
    VELMOR_REQUIRE_TOOL(test::kMingwResourceCompiler); \
    VELMOR_REQUIRE_TOOL(test::kMingwCompiler);         \
    VELMOR_REQUIRE_TOOL(test::kMingwObjcopy);          \
  } while (0)

// Gives nullopt when the block has no such path. An empty optional is unequal to any string, so a
// missing value fails the comparison in the test instead of being dereferenced.
std::optional<std::string> Text(std::span<const std::uint8_t> block, const std::string& path) {
  const auto value = QueryVersionValue(block, path);
  if (!value) return std::nullopt;
  return VersionText(*value);
}

// A table's key is the language and the code page as four hex digits each, and the list of
// translations repeats the pair as numbers: 04B0 is 1200 and 03A4 is 932. The two have to agree,
// as the test below builds the keys from the list.
const test::PeVersionInfo kEnglishAndJapanese{
    {{"040904B0", {{"ProductVersion", "1.2.3"}, {"LegalCopyright", "(C) English"}}},
     {"041103A4", {{"ProductVersion", "1.2.3 日本語"}, {"LegalCopyright", "(C) 日本語"}}}},
    {{0x0409, 1200}, {0x0411, 932}}};

TEST(VersionFile, WindowsProgramsResourceIsFound) {
  VELMOR_REQUIRE_MINGW();
  test::TempDir dir;
  const auto exe = test::MakePeProgram(dir, "two.exe", kEnglishAndJapanese);
  const auto block = ReadFileVersionBlock(exe.string());
  ASSERT_TRUE(block) << static_cast<int>(block.error().error);
  EXPECT_EQ(Text(*block, "\\StringFileInfo\\041103A4\\ProductVersion"), "1.2.3 日本語");
  EXPECT_EQ(Text(*block, "\\StringFileInfo\\040904B0\\LegalCopyright"), "(C) English");
  const auto translation = QueryVersionValue(*block, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation);
  const auto list = VersionTranslations(translation->bytes);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(TranslationKey(list[0]), "040904B0");
  EXPECT_EQ(TranslationKey(list[1]), "041103A4");

  // A self-extracting archive: the same program with a ZIP appended.
  Bytes sfx = test::ReadBytes(exe);
  test::WriteBytes(dir / "zip.txt", test::ToBytes("hello"));
  ASSERT_EQ(test::Run({"zip", "-q", (dir / "a.zip").string(), "zip.txt"}, dir.path()).exitCode, 0);
  const Bytes zip = test::ReadBytes(dir / "a.zip");
  sfx.insert(sfx.end(), zip.begin(), zip.end());
  test::WriteBytes(dir / "sfx.exe", sfx);
  const auto sfxBlock = ReadFileVersionBlock((dir / "sfx.exe").string());
  ASSERT_TRUE(sfxBlock);
  // The appended ZIP lies behind the program's sections, so the block has to come out byte for
  // byte the same.
  EXPECT_EQ(*sfxBlock, *block);

  // The same resources in a 32-bit image (PE32 optional header).
  const auto pe32 = test::MakePe32Image(dir, "pe32.exe", exe);
  const Bytes pe32Bytes = test::ReadBytes(pe32);
  // Makes sure the fixture really is a 32-bit image. The word at 0x3C gives the PE header's
  // offset; 4 bytes of signature and 20 of COFF header lie before the optional header, whose magic
  // is 0x10B for PE32.
  ASSERT_EQ(le::Load16(pe32Bytes.data() + le::Load32(pe32Bytes.data() + 0x3C) + 24), 0x10B);
  const auto pe32Block = ReadFileVersionBlock(pe32.string());
  ASSERT_TRUE(pe32Block);
  EXPECT_EQ(*pe32Block, *block);
}

TEST(VersionFile, FilesWithoutVersionInformation) {
  VELMOR_REQUIRE_MINGW();
  test::TempDir dir;
  const auto plain = test::MakePeProgram(dir, "plain.exe", std::nullopt);
  test::WriteBytes(dir / "text.exe", test::ToBytes("MZ but nothing more of a program"));
  test::WriteBytes(dir / "empty", {});
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    VersionFileError error;
  };
  // The two letters MZ are enough to be taken for a Windows program, so text.exe fails with
  // BadHeaders, while the empty file and the README are of no known format.
  const Case cases[] = {
      {plain.string(), VersionFileError::NoVersionResource},
      {(dir / "text.exe").string(), VersionFileError::BadHeaders},
      {(dir / "empty").string(), VersionFileError::UnknownFormat},
      {VELMOR_SOURCE_DIR "/README.md", VersionFileError::UnknownFormat},
      {(dir / "missing").string(), VersionFileError::CannotOpen},
      {dir.path().string(), VersionFileError::NotRegularFile},
      {(dir / "fifo").string(), VersionFileError::NotRegularFile},  // no writer: must not wait for one
      {"/dev/zero", VersionFileError::NotRegularFile},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    const auto block = ReadFileVersionBlock(c.path);
    ASSERT_FALSE(block) << c.path;
    EXPECT_EQ(block.error().error, c.error) << c.path;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.path;
  }
}

// Offsets of a MinGW program's headers, to spoil one field at a time.
struct PeLayout {
  std::size_t pe = 0;
  std::size_t optional = 0;
  std::size_t sectionCountField = 0;
  std::size_t resourceDirectory = 0;  // the data directory's entry
  std::size_t resourceSection = 0;    // file offset of the resource tree's root
};

// Reads at fixed offsets without checking the size, so it may be given only a whole, well-formed
// program. resourceSection stays 0 when no section starts at the resource directory's address; the
// caller checks for that.
PeLayout LayoutOf(const Bytes& b) {
  PeLayout l;
  l.pe = le::Load32(b.data() + 0x3C);
  l.sectionCountField = l.pe + 6;
  l.optional = l.pe + 24;
  const bool plus = le::Load16(b.data() + l.optional) == 0x20B;
  // The data directories start 112 bytes into a PE32+ optional header and 96 into a PE32 one.
  // Entries take 8 bytes and the resources are at index 2, hence 16 more: 128 or 112.
  l.resourceDirectory = l.optional + (plus ? 112 : 96) + 16;
  const std::uint32_t rva = le::Load32(b.data() + l.resourceDirectory);
  // The section table follows the optional header, whose length is stored in the COFF header, 20
  // bytes after the start of the signature.
  const std::size_t sections = l.optional + le::Load16(b.data() + l.pe + 20);
  for (std::size_t i = 0; i < le::Load16(b.data() + l.sectionCountField); ++i) {
    const std::uint8_t* s = b.data() + sections + 40 * i;
    // In a 40-byte section header, offset 12 holds the address in memory and offset 20 the
    // position in the file.
    if (le::Load32(s + 12) == rva) l.resourceSection = le::Load32(s + 20);
  }
  return l;
}

TEST(VersionFile, HostileWindowsHeadersGiveNoBlock) {
  VELMOR_REQUIRE_MINGW();
  test::TempDir dir;
  const Bytes good = test::ReadBytes(test::MakePeProgram(dir, "good.exe", kEnglishAndJapanese));
  const PeLayout l = LayoutOf(good);
  ASSERT_NE(l.resourceSection, 0u);
  // The program's one resource: the version, the root's first entry.
  const std::size_t rootEntry = l.resourceSection + 16;
  // The directory's 16-byte head ends with the number of named entries at 12 and of numbered ones
  // at 14. Entries of 8 bytes follow, the type first and then an offset; the cases below spoil
  // these fields.
  ASSERT_EQ(le::Load16(good.data() + l.resourceSection + 12), 0);
  ASSERT_EQ(le::Load16(good.data() + l.resourceSection + 14), 1);
  ASSERT_EQ(le::Load32(good.data() + rootEntry), 16u);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
  };
  // The cuts fall inside a structure: optional + 2 leaves just the magic, and resourceSection + 20
  // leaves the head and half of the first entry. In the cycle case the high bit of 0x80000000
  // marks a subdirectory and the remaining offset 0 is the root itself.
  const Case cases[] = {
      {"PE header offset past the end", [](Bytes& b) { le::Store32(b.data() + 0x3C, 0xFFFFFFF0); }},
      {"cut after the COFF header", [&](Bytes& b) { b.resize(l.optional + 2); }},
      {"optional header longer than the file", [&](Bytes& b) { le::Store16(b.data() + l.pe + 20, 0xFFFF); }},
      {"unknown optional-header magic", [&](Bytes& b) { le::Store16(b.data() + l.optional, 0x1234); }},
      {"too many sections", [&](Bytes& b) { le::Store16(b.data() + l.sectionCountField, 0xFFFF); }},
      {"resource address outside every section",
       [&](Bytes& b) { le::Store32(b.data() + l.resourceDirectory, 0x7FFFFFF0); }},
      {"resource tree cut off", [&](Bytes& b) { b.resize(l.resourceSection + 20); }},
      {"65535 entries, none of them the version",
       [&](Bytes& b) {
         // With the only real entry turned from type 16 into 17, a search goes on through the
         // claimed entries and has to stop where the data ends.
         le::Store16(b.data() + l.resourceSection + 14, 0xFFFF);
         le::Store32(b.data() + rootEntry, 17);
       }},
      {"type entry points at the root: a cycle", [&](Bytes& b) { le::Store32(b.data() + rootEntry + 4, 0x80000000); }},
      {"type entry points past the section", [&](Bytes& b) { le::Store32(b.data() + rootEntry + 4, 0xFFFFFFF0); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one kind of damage is tested at a time.
    Bytes bytes = good;
    c.spoil(bytes);
    MemoryVersionSource source(bytes);
    EXPECT_FALSE(FindVersionBlock(source)) << c.what;
  }
  // Every cut of the file: no read outside, and a block only once the whole block is there.
  for (std::size_t size = 0; size < good.size(); size += 7) {
    // A copy of its own and not a view into the whole program, so the bytes behind the cut are not
    // there to be found.
    const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    MemoryVersionSource source(cut);
    const auto block = FindVersionBlock(source);
    // Either result is allowed, because the block can be complete before the file is; what is
    // found must be readable.
    if (block) {
      EXPECT_EQ(Text(*block, "\\StringFileInfo\\041103A4\\ProductVersion"), "1.2.3 日本語") << size;
    }
  }
}

TEST(VersionFile, BlockWhoseLengthLiesIsCut) {
  VELMOR_REQUIRE_MINGW();
  test::TempDir dir;
  Bytes bytes = test::ReadBytes(test::MakePeProgram(dir, "good.exe", kEnglishAndJapanese));
  // The start of the block's key, VS_VERSION_INFO, as little-endian UTF-16.
  const Bytes key = {'V', 0, 'S', 0, '_', 0, 'V', 0, 'E', 0, 'R', 0, 'S', 0, 'I', 0, 'O', 0, 'N', 0};
  const auto found = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
  ASSERT_NE(found, bytes.end());
  // Three 16-bit fields stand before the key: the block's length, the value's length and the type.
  // Six bytes back is therefore the length.
  const auto at = static_cast<std::size_t>(found - bytes.begin()) - 6;
  ASSERT_NE(at, 0u);
  le::Store16(bytes.data() + at, 0xFFFF);  // longer than the resource says it is
  MemoryVersionSource source(bytes);
  EXPECT_FALSE(FindVersionBlock(source));
}

// velmor and velmor-cli carry the program's version resource in a section of their own.
TEST(VersionFile, OwnExecutablesCarryTheProgramsVersion) {
  std::vector<std::string> programs = {VELMOR_CLI_PATH};
#ifdef VELMOR_WINDOW_PATH
  // The window program is checked only where the build defines its path.
  programs.push_back(VELMOR_WINDOW_PATH);
#endif
  for (const std::string& program : programs) {
    const auto block = ReadFileVersionBlock(program);
    ASSERT_TRUE(block) << program;
    const auto translation = QueryVersionValue(*block, "\\VarFileInfo\\Translation");
    ASSERT_TRUE(translation);
    const auto list = VersionTranslations(translation->bytes);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(TranslationKey(list[0]), "041103A4");
    EXPECT_EQ(Text(*block, "\\StringFileInfo\\041103A4\\ProductVersion"), VELMOR_PROJECT_VERSION) << program;
    EXPECT_EQ(Text(*block, "\\StringFileInfo\\041103A4\\FileVersion"), VELMOR_PROJECT_VERSION) << program;
    EXPECT_EQ(Text(*block, "\\StringFileInfo\\041103A4\\LegalCopyright"), VELMOR_COPYRIGHT_LINE) << program;
    EXPECT_EQ(Text(*block, "\\StringFileInfo\\041103A4\\ProductName"), "ミルトナ") << program;
    // Asks only that a description is present, whatever its text.
    EXPECT_TRUE(Text(*block, "\\StringFileInfo\\041103A4\\FileDescription")) << program;
  }
}

}  // namespace
}  // namespace velmor
