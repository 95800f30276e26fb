// Names as text: UTF-8 for flagged ZIP names and, by default, for names that are plainly
// UTF-8; the archive code page for the rest, and character boundaries in that code page.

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

TEST(NameText, BytesTheCodePageCannotReadBecomeReplacements) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases{
      {"0x80 and an unassigned pair",
       "a\x80"
       "b\x85\x40"
       "c",
       "a" + kReplacement + "b" + kReplacement + "c"},
      {"a lead byte at the end", "x\x93", "x" + kReplacement},
      // Read in CP932 alone: no second reading in UTF-8. 語's last byte 0x9E would start a
      // double-byte character, and "." cannot end one.
      {"UTF-8 that is no CP932 text", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "譌･譛ｬ隱" + kReplacement + ".txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeNameBytes(c.bytes, CodePage::Cp932()), c.text) << c.what;
}

// Names without the UTF-8 flag, ZIP or LZH, as Linux and macOS tools store them: by default
// UTF-8 when they plainly are, else CP932; VELMOR_CODEPAGE=CP932 reads them in CP932 alone.
TEST(NameText, UnflaggedNamesThatArePlainlyUtf8ReadAsUtf8ByDefault) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string byDefault;
    std::string inCp932Alone;
  };
  const std::vector<Case> cases{
      {"UTF-8 (Info-ZIP on Linux)", "\xE8\xA1\xA8\xE7\xA4\xBA/a.txt", "表示/a.txt", "陦ｨ遉ｺ/a.txt"},
      // Both: two half-width katakana in CP932 form one UTF-8 letter. UTF-8 wins.
      {"UTF-8 and CP932 alike", "\xC3\xA9", "é", "ﾃｩ"},
      {"Shift-JIS kanji and kana", "\x93\xFA\x96\x7B\x8C\xEA\x82\xA0.txt", "日本語あ.txt", "日本語あ.txt"},
      {"Shift-JIS half-width katakana", "\xB1\xB2", "ｱｲ", "ｱｲ"},
      {"ASCII", "plain.txt", "plain.txt", "plain.txt"},
      {"UTF-8 after ASCII", "directory/sub/ab\xC3\xA9.txt.bak", "directory/sub/abé.txt.bak",
       "directory/sub/abﾃｩ.txt.bak"},
      {"UTF-8 after eight ASCII bytes", "12345678\xC3\xA9", "12345678é", "12345678ﾃｩ"},
      // One stray byte and the name is no UTF-8 name: CP932, where 0xFF is no character.
      {"UTF-8 with a stray byte", "\xE8\xA1\xA8\xFF", "陦ｨ" + kReplacement, "陦ｨ" + kReplacement},
      {"neither", "a\x80", "a" + kReplacement, "a" + kReplacement},
  };
  for (const Case& c : cases) {
    TZipHeader lzh;
    lzh.FileName = c.bytes;
    TZipHeader zip = lzh;
    zip.CentralHeader = {0x50, 0x4B, 0x01, 0x02};
    for (const TZipHeader& entry : {lzh, zip}) {
      EXPECT_EQ(EntryNameText(entry, CodePage::Default()), c.byDefault) << c.what;
      EXPECT_EQ(EntryNameText(entry, CodePage::Cp932()), c.inCp932Alone) << c.what;
    }
  }
}

TEST(NameText, ZipUtf8FlagReadsUtf8WhateverTheCodePage) {
  TZipHeader entry;
  entry.CentralHeader = {0x50, 0x4B, 0x01, 0x02};
  le::Put16<kCentralFlagsOffset>(entry.CentralHeader, kZipUtf8NameFlag);
  const CodePage eucJp = CodePage::Open("EUC-JP").value();
  for (const CodePage* codePage : {&CodePage::Default(), &CodePage::Cp932(), &eucJp}) {
    entry.FileName = "\xE5\x90\x8D\xE5\x89\x8D.txt";  // 名前.txt in UTF-8
    EXPECT_EQ(EntryNameText(entry, *codePage), "名前.txt") << codePage->Name();
    // Flagged but broken: replacement characters, the entry still has a name.
    entry.FileName =
        "a\xFF"
        "b";
    EXPECT_EQ(EntryNameText(entry, *codePage), "a" + kReplacement + "b") << codePage->Name();
  }
}

TEST(CodePageVariable, NamesTheArchiveCodePage) {
  const std::string utf8Name = "\xE8\xA1\xA8\xE7\xA4\xBA";  // 表示
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    ScopedCodePageVariable variable(unset);
    auto cp = ArchiveCodePageFromEnvironment();
    ASSERT_TRUE(cp);
    EXPECT_EQ(cp->Name(), "CP932");
    EXPECT_TRUE(cp->DetectsUtf8());
    EXPECT_EQ(DecodeNameBytes(utf8Name, UnflaggedNameCodePage(utf8Name, *cp)), "表示");
  }
  // Set, it forces its one reading: the old one for CP932.
  for (const char* cp932 : {"CP932", "cp932"}) {
    ScopedCodePageVariable variable(cp932);
    auto cp = ArchiveCodePageFromEnvironment();
    ASSERT_TRUE(cp);
    EXPECT_FALSE(cp->DetectsUtf8());
    EXPECT_EQ(DecodeNameBytes(utf8Name, UnflaggedNameCodePage(utf8Name, *cp)), "陦ｨ遉ｺ");
  }
  {
    ScopedCodePageVariable euc("EUC-JP");
    auto cp = ArchiveCodePageFromEnvironment();
    ASSERT_TRUE(cp);
    EXPECT_FALSE(cp->DetectsUtf8());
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

// The listing's shortcut for names of printable ASCII gives what the way through the name's
// code page gives, for every name and code page: SHIFT_JIS, where 0x5C is the yen sign, and
// EUC-JP read ASCII as ASCII or not; names flagged UTF-8 or not.
TEST(NameText, EntryShownNameIsTheShownNameInItsCodePage) {
  const std::vector<std::string> names{
      "",
      "a",
      "plain.txt",
      "dir/sub/file-name.txt",
      "back\\slash~",
      "12345678",
      "1234567\x7F",
      "tab\there",
      "line\nfeed and more than eight",
      std::string("nul\0", 4),
      "\x95\x5C.txt",
      "\xE8\xA1\xA8\xE7\xA4\xBA/a.txt",
      "a\x80",
      "abcdefgh\xC3\xA9",
  };
  const CodePage shiftJis = CodePage::Open("SHIFT_JIS").value();
  const CodePage eucJp = CodePage::Open("EUC-JP").value();
  ASSERT_FALSE(shiftJis.AsciiIsIdentity());
  for (const CodePage* codePage : {&CodePage::Default(), &CodePage::Cp932(), &CodePage::Utf8(), &shiftJis, &eucJp}) {
    for (const std::uint16_t flags : {std::uint16_t{0}, kZipUtf8NameFlag}) {
      for (const std::string& name : names) {
        TZipHeader entry;
        entry.CentralHeader = {0x50, 0x4B, 0x01, 0x02};
        le::Put16<kCentralFlagsOffset>(entry.CentralHeader, flags);
        entry.FileName = name;
        std::string wayRound = "x";
        AppendShownName(wayRound, name, NameCodePage(entry, *codePage));
        std::string shown = "x";
        AppendEntryShownName(shown, entry, *codePage);
        EXPECT_EQ(shown, wayRound) << codePage->Name() << " " << flags << " " << testing::PrintToString(name);
      }
    }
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
