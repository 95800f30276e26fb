// Names as text: UTF-8 for flagged ZIP names, the archive code page for the rest, and
// character boundaries in that code page.

#include "core/entry_name_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/code_page.h"
#include "support/test_support.h"

namespace velmor {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

// Sets VELMOR_CODEPAGE for one test, or removes it.
class ScopedCodePageVariable {
 public:
  explicit ScopedCodePageVariable(const char* value) {
    if (value != nullptr) {
      setenv(kCodePageVariable, value, 1);
    } else {
      unsetenv(kCodePageVariable);
    }
  }
  ~ScopedCodePageVariable() { unsetenv(kCodePageVariable); }
};

TEST(NameText, Cp932NamesDecodeWithTheWindowsExtensions) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases{
      {"\x8E\x91\x97\xBF_\x93\xFA\x96\x7B\x8C\xEA.txt", "資料_日本語.txt"},
      {"\x95\x5C\\a~", "表\\a~"},  // 表's second byte is 0x5C; 0x5C and 0x7E alone are ASCII
      {"\x87\x40\xFA\x40", "①ⅰ"},  // NEC and IBM extensions, which SHIFT_JIS would refuse
      {"\xB1\xB2", "ｱｲ"},          // half-width katakana
      {"plain.txt", "plain.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeNameBytes(c.bytes, CodePage::Cp932()), c.text);
}

TEST(NameText, BytesNotInTheCodePageFallBackToUtf8ThenToReplacements) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases{
      // Its last byte would start a double-byte character in CP932, so it is no CP932 text.
      {"valid UTF-8", "日本語.txt", "日本語.txt"},
      {"neither: 0x80 and an unassigned pair",
       "a\x80"
       "b\x85\x40"
       "c",
       "a" + kReplacement + "b" + kReplacement + "c"},
      {"neither: a lead byte at the end", "x\x93", "x" + kReplacement},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeNameBytes(c.bytes, CodePage::Cp932()), c.text) << c.what;
}

TEST(NameText, ZipUtf8FlagDecidesTheEncoding) {
  TZipHeader entry;
  entry.FileName = "\xE5\x90\x8D\xE5\x89\x8D.txt";  // 名前.txt in UTF-8
  le::Put16<kCentralFlagsOffset>(entry.CentralHeader, kZipUtf8NameFlag);
  EXPECT_EQ(EntryNameText(entry, CodePage::Cp932()), "名前.txt");
  // Flagged but broken: replacement characters, the entry still has a name.
  entry.FileName =
      "a\xFF"
      "b";
  EXPECT_EQ(EntryNameText(entry, CodePage::Cp932()), "a" + kReplacement + "b");
  // Not flagged: the archive code page, even for bytes that are UTF-8 as well (é is ﾃｩ).
  le::Put16<kCentralFlagsOffset>(entry.CentralHeader, 0);
  entry.FileName = "\xC3\xA9";
  EXPECT_EQ(EntryNameText(entry, CodePage::Cp932()), "ﾃｩ");
}

TEST(CodePageVariable, NamesTheArchiveCodePage) {
  {
    ScopedCodePageVariable unset(nullptr);
    auto cp = ArchiveCodePageFromEnvironment();
    ASSERT_TRUE(cp);
    EXPECT_EQ(cp->Name(), "CP932");
  }
  {
    ScopedCodePageVariable euc("EUC-JP");
    auto cp = ArchiveCodePageFromEnvironment();
    ASSERT_TRUE(cp);
    EXPECT_EQ(DecodeNameBytes("\xC6\xFC\xCB\xDC", *cp), "日本");
  }
  struct Bad {
    const char* name;
    CodePageError error;
  };
  for (const Bad& bad :
       {Bad{"NO-SUCH-CODEPAGE", CodePageError::UnknownToIconv}, Bad{"UTF-16", CodePageError::NotAsciiCompatible},
        Bad{"ISO-2022-JP", CodePageError::NotAsciiCompatible}}) {
    ScopedCodePageVariable variable(bad.name);
    auto cp = ArchiveCodePageFromEnvironment();
    ASSERT_FALSE(cp) << bad.name;
    EXPECT_EQ(cp.error().error, bad.error) << bad.name;
    EXPECT_EQ(cp.error().name, bad.name);
  }
}

TEST(CodePage, CharacterBoundaries) {
  struct Case {
    const char* codePage;
    std::string bytes;
    std::vector<std::size_t> lengths;  // of the characters, in order
  };
  const std::vector<Case> cases{
      {"CP932", "a\x95\x5C\xB1\x81", {1, 2, 1, 1}},  // a lead byte at the end stands alone
      {"CP932", "\x81\x20", {1, 1}},                 // a lead byte before no trail byte
      {"UTF-8", "a\xE8\xA1\xA8\xFF", {1, 3, 1}},
      {"CP936", "\x81\x5C\\", {2, 1}},  // GBK trail bytes include 0x5C
      {"EUC-JP",
       "\xA4\xA2\x8F\xA2\xAF"
       "a",
       {2, 3, 1}},
      {"GB18030", "\x81\x30\x81\x30\xB1\xED", {4, 2}},
      {"CP1252", "\x80\xE9", {1, 1}},
  };
  for (const Case& c : cases) {
    const auto cp = std::string(c.codePage) == "CP932"   ? CodePage::Cp932()
                    : std::string(c.codePage) == "UTF-8" ? CodePage::Utf8()
                                                         : CodePage::Open(c.codePage).value();
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < c.bytes.size(); i += lengths.back()) lengths.push_back(cp.CharLength(c.bytes, i));
    EXPECT_EQ(lengths, c.lengths) << c.codePage;
  }
}

}  // namespace
}  // namespace velmor
