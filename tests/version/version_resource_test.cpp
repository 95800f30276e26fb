// The version-information layout: what the writer makes reads back by path, hostile lengths are
// refused without reading outside the block, and the user's language from the locale.

#include "version/version_resource.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/byte_order.h"
#include "version/version_user_language.h"

namespace velmor {
namespace {

// Language 0x0411 with code page 932, which is 0x03A4, makes the table key 041103A4 that the paths
// in the tests ask for. The Emoji value is U+1F600, which needs two UTF-16 units.
std::vector<std::uint8_t> SampleBlock() {
  const VersionStrings strings{0x0411,
                               932,
                               "0.1.0",
                               {{"ProductVersion", "0.1.0"},
                                {"LegalCopyright", "Copyright (C) 2026 velmor developers"},
                                {"ProductName", "ミルトナ"},
                                {"Emoji", "\xF0\x9F\x98\x80"}}};
  return WriteVersionBlock(VersionTree(strings)).value();
}

// Keeps a path that finds nothing (nullopt) apart from one that finds an empty text, so the case
// tables can expect either.
std::optional<std::string> Text(std::span<const std::uint8_t> block, std::string_view path) {
  const auto value = QueryVersionValue(block, path);
  if (!value) return std::nullopt;
  return VersionText(*value);
}

TEST(VersionResource, WrittenTreeReadsBackByPath) {
  const std::vector<std::uint8_t> block = SampleBlock();
  // The block is padded to a multiple of four, and its first 16-bit word counts the whole of it,
  // header included. LyingLengthsAreRefused later spoils that same word.
  EXPECT_EQ(block.size() % 4, 0u);
  EXPECT_EQ(le::Load16(block.data()), block.size());
  struct Case {
    const char* path;
    std::optional<std::string> text;
  };
  // The cases that find nothing are another language's table, a name that was not written, a path
  // that goes on below a leaf, and a table key one digit short, so a prefix must not match. A
  // missing leading backslash is accepted.
  const Case cases[] = {
      {"\\StringFileInfo\\041103A4\\ProductVersion", "0.1.0"},
      {"\\StringFileInfo\\041103A4\\LegalCopyright", "Copyright (C) 2026 velmor developers"},
      {"\\StringFileInfo\\041103A4\\ProductName", "ミルトナ"},
      {"\\StringFileInfo\\041103A4\\Emoji", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {"\\stringfileinfo\\041103a4\\productversion", "0.1.0"},    // keys compare as Windows does
      {"StringFileInfo\\041103A4\\ProductVersion", "0.1.0"},
      {"\\StringFileInfo\\040904B0\\ProductVersion", std::nullopt},
      {"\\StringFileInfo\\041103A4\\FileVersion", std::nullopt},
      {"\\StringFileInfo\\041103A4\\ProductVersion\\More", std::nullopt},
      {"\\StringFileInfo\\041103A\\ProductVersion", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(block, c.path), c.text) << c.path;

  // The translation is a pair of 16-bit numbers, language then code page. Formatted as a key it
  // must name the string table written beside it, since readers go from this pair to the table.
  const auto translation = QueryVersionValue(block, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation);
  EXPECT_EQ(translation->type, kVersionBinaryValue);
  const std::vector<VersionTranslation> list = VersionTranslations(translation->bytes);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(TranslationKey(list[0]), "041103A4");

  const auto fixed = QueryVersionValue(block, "\\");
  ASSERT_TRUE(fixed);
  ASSERT_EQ(fixed->bytes.size(), 52u);
  EXPECT_EQ(le::Load32(fixed->bytes.data()), 0xFEEF04BDu);
  // Each 32-bit half packs two version numbers, the earlier one in the high 16 bits: 0.1 is (0 <<
  // 16) | 1.
  EXPECT_EQ(le::Load32(fixed->bytes.data() + 8), 0x00000001u);   // 0.1
  EXPECT_EQ(le::Load32(fixed->bytes.data() + 12), 0x00000000u);  // .0.0
}

// Bytes that are no well-formed UTF-8 are written as U+FFFD, one for each byte that starts no
// sequence; overlong forms of "/" stay no "/".
TEST(VersionResource, TextsThatAreNoUtf8AreWrittenWithReplacements) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string written;
    std::string read;
  };
  // The z after the surrogate shows that reading resumes at the first good byte. The cut sequence
  // gives two replacements, one for each of its bytes, not one for the whole, and the last case is
  // the same sequence complete.
  const Case cases[] = {
      {"a\xC0\xAF", "a" + fffd + fffd},
      {"a\xE0\x80\xAF", "a" + fffd + fffd + fffd},
      {"\xED\xA0\x80z", fffd + fffd + fffd + "z"},      // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\xE3\x81", fffd + fffd},                        // cut short
      {"\xE3\x81\x82", "\xE3\x81\x82"},
  };
  for (const Case& c : cases) {
    // A root without children is enough here: the path "\\" reads the root's own value.
    VersionNode root;
    root.key = "K";
    root.type = kVersionTextValue;
    root.text = c.written;
    root.hasValue = true;
    const auto block = WriteVersionBlock(root);
    ASSERT_TRUE(block);
    EXPECT_EQ(Text(*block, "\\"), c.read) << c.written;
  }
}

TEST(VersionResource, TranslationKeyIsEightUpperCaseDigits) {
  // Each half is padded to four digits, so 0x00EF becomes 00EF and the key keeps its fixed width.
  EXPECT_EQ(TranslationKey({0x0411, 0x03A4}), "041103A4");
  EXPECT_EQ(TranslationKey({0xABCD, 0x00EF}), "ABCD00EF");
  // The bytes 09 04 B0 04 form one whole entry, 0x0409 with 0x04B0; the two bytes after it are
  // half an entry and are dropped.
  EXPECT_EQ(VersionTranslations(std::vector<std::uint8_t>{9, 4, 0xB0, 4, 0x11, 4}).size(), 1u);  // a cut entry
}

// Each case spoils one length of the sample block; the path must then find nothing (or, for a
// cut text, no more than the node holds) and never read outside the bytes.
TEST(VersionResource, LyingLengthsAreRefused) {
  const std::vector<std::uint8_t> good = SampleBlock();
  const std::string table = "\\StringFileInfo\\041103A4\\ProductVersion";
  // Finds a node by its key, compared as little-endian UTF-16 at even offsets. The key follows
  // three 16-bit words, length, value length and type, hence the 6 taken off. A key that is absent
  // fails the test and gives 0, the root's offset.
  auto find = [&](const std::vector<std::uint8_t>& bytes, std::u16string_view key) {
    for (std::size_t at = 0; at + key.size() * 2 <= bytes.size(); at += 2) {
      bool same = true;
      for (std::size_t k = 0; same && k < key.size(); ++k) same = le::Load16(bytes.data() + at + 2 * k) == key[k];
      if (same) return at - 6;  // the node's header
    }
    ADD_FAILURE();
    return std::size_t{0};
  };
  // Both offsets come from the unspoiled block and hold for every case, because each case starts
  // from a fresh copy with the same layout.
  const std::size_t product = find(good, u"ProductVersion");
  const std::size_t strings = find(good, u"StringFileInfo");
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"root longer than the block", [](auto& b) { le::Store16(b.data(), static_cast<std::uint16_t>(b.size() + 4)); },
       std::nullopt},
      {"root shorter than its header", [](auto& b) { le::Store16(b.data(), 4); }, std::nullopt},
      {"block cut inside the tree", [](auto& b) { b.resize(b.size() / 2); }, std::nullopt},
      {"child longer than its parent",
       [&](auto& b) { le::Store16(b.data() + strings, static_cast<std::uint16_t>(b.size())); }, std::nullopt},
      {"child of length 0", [&](auto& b) { le::Store16(b.data() + strings, 0); }, std::nullopt},
      {"key without its zero",
       [&](auto& b) {
         // Overwrites everything from the key to the node's end, so that no zero unit is left
         // inside the node and the search for the key's end has to stop at the node's length.
         const std::uint16_t length = le::Load16(b.data() + product);
         for (std::size_t at = product + 6; at < product + length; at += 2) le::Store16(b.data() + at, 'A');
       },
       std::nullopt},
      {"text value counted in bytes", [&](auto& b) { le::Store16(b.data() + product + 2, 0xFFFF); }, "0.1.0"},
      {"binary value past its node",
       [&](auto& b) {
         // The text lookup does not use this node and still gives 0.1.0. The value now claims
         // 0x100 bytes where one translation takes 4, which the bounds check after the spoiling is
         // there to catch.
         const std::size_t translation = find(b, u"Translation");
         le::Store16(b.data() + translation + 2, 0x100);
         le::Store16(b.data() + translation + 4, kVersionBinaryValue);
       },
       "0.1.0"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    c.spoil(bytes);
    // A copy of exactly the spoiled size, so that a read past it shows under the sanitizers.
    const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    EXPECT_EQ(Text(exact, table), c.expected) << c.what;
    const auto translation = QueryVersionValue(exact, "\\VarFileInfo\\Translation");
    // Whether the translation is still found differs between the cases, so only a returned value
    // is checked: it must lie wholly inside the copy.
    if (translation) {
      EXPECT_GE(translation->bytes.data(), exact.data()) << c.what;
      EXPECT_LE(translation->bytes.data() + translation->bytes.size(), exact.data() + exact.size()) << c.what;
    }
  }
  // An empty block has no room even for the root's header.
  EXPECT_EQ(Text({}, table), std::nullopt);
}

TEST(VersionResource, TooLongForSixteenBitLengthsIsNotWritten) {
  // In UTF-16 the 40000 characters take 80000 bytes, more than the 65535 a 16-bit length can
  // count. Writing must fail as a whole, not store a wrapped length.
  const VersionStrings strings{0x0411, 932, "1", {{"Comments", std::string(40000, 'x')}}};
  EXPECT_FALSE(WriteVersionBlock(VersionTree(strings)));
}

TEST(UserLanguage, LocaleNamesToLanguageIdentifiers) {
  struct Case {
    const char* locale;
    std::uint16_t id;
  };
  // An identifier holds the language in its low 10 bits and the region variant above them: en_GB
  // is (2 << 10) | 9, or 0x0809. Encoding and @ suffixes do not matter, en_IN gets the same value
  // as plain en, and 0 stands for no known language. The case "jap" shows that the language part
  // must match whole, not by its first two letters.
  const Case cases[] = {
      {"ja_JP.UTF-8", 0x0411},
      {"ja_JP.eucJP", 0x0411},
      {"ja", 0x0411},
      {"en_US.UTF-8", 0x0409},
      {"en_GB.UTF-8", 0x0809},
      {"en", 0x0409},
      {"en_IN", 0x0409},
      {"zh_CN.UTF-8", 0x0804},
      {"zh_TW.UTF-8", 0x0404},
      {"ko_KR.UTF-8", 0x0412},
      {"de_DE@euro", 0x0407},
      {"de_AT.UTF-8", 0x0C07},
      {"fr_FR.UTF-8", 0x040C},
      {"fr_CA", 0x0C0C},
      {"C", 0},
      {"C.UTF-8", 0},
      {"POSIX", 0},
      {"", 0},
      {"xx_YY.UTF-8", 0},
      {"jap", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageIdOfLocale(c.locale), c.id) << c.locale;
}

TEST(UserLanguage, FirstSetOfLcAllLcMessagesLang) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    std::uint16_t id;
  };
  // An empty LC_ALL counts as not set and the search goes on to LC_MESSAGES, but LC_ALL=C is set
  // and ends it with 0, even though LANG names a language.
  const Case cases[] = {
      {{{"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", "en_US"}, {"LANG", "de_DE"}}, 0x0411},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "en_US"}, {"LANG", "de_DE"}}, 0x0409},
      {{{"LANG", "de_DE"}}, 0x0407},
      {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    // The lookup is passed in, so the test does not depend on the environment it runs in. It
    // returns nullopt for an absent name and an empty string for one set to nothing.
    const std::uint16_t id = UserDefaultLangId([&](const char* name) -> std::optional<std::string> {
      const auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    });
    EXPECT_EQ(id, c.id);
  }
}

}  // namespace
}  // namespace velmor
