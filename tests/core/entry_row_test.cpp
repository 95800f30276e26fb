// What a list row shows for an entry.

#include "core/entry_row.h"

#include <gtest/gtest.h>

#include "core/entry_name_text.h"
#include "core/time_stamps.h"
#include "support/test_support.h"

namespace velmor {
namespace {

// The icon key as the window and the list show it: in the characters the name is read in.
std::string IconKeyText(const TZipHeader& entry, const CodePage& archiveCodePage) {
  const CodePage& names = NameCodePage(entry, archiveCodePage);
  return DecodeNameBytes(IconKey(entry.FileName, names), names);
}

TEST(EntryRow, SizeTextGroupsDigitsByThrees) {
  // ZIP64 sizes go past 32 bits.
  const std::vector<std::pair<std::uint64_t, std::string>> cases{{0, "0"},
                                                                 {999, "999"},
                                                                 {1000, "1,000"},
                                                                 {1234567, "1,234,567"},
                                                                 {4294967295u, "4,294,967,295"},
                                                                 {5368709120, "5,368,709,120"},
                                                                 {~std::uint64_t{0}, "18,446,744,073,709,551,615"}};
  for (const auto& [size, text] : cases) EXPECT_EQ(SizeText(size), text);
}

TEST(EntryRow, TimeIsDateTimeElseTheDosValueElseNone) {
  test::ScopedTimeZone tokyo("Asia/Tokyo");
  struct Case {
    const char* what;
    double dateTime;
    std::uint32_t dos;
    std::string text;
  };
  const double exact = *EncodeDateTime(2010, 5, 1, 12, 34, 57);
  const std::vector<Case> cases{
      {"DateTime wins over a valid MS-DOS value", exact, 0x46CF'645C, "2010/05/01 12:34:57"},
      {"MS-DOS value when DateTime is 0", 0, 0x46CF'645C, "2015/06/15 12:34:56"},
      {"LZH level 2: DateTime and the encoded 0", exact, 0x5F9E'0000, "2010/05/01 12:34:57"},
      // An entry whose MS-DOS value is no date still lists, with an empty time.
      {"date and time 0", 0, 0, ""},
      {"30 February", 0, ((2001 - 1980) << 25) | (2 << 21) | (30 << 16), ""},
      {"DateTime with a broken MS-DOS value", exact, 0, "2010/05/01 12:34:57"},
  };
  for (const Case& c : cases) {
    TZipHeader entry;
    entry.DateTime = c.dateTime;
    entry.SetDosDateTime(c.dos);
    EXPECT_EQ(TimeText(EntryTime(entry)), c.text) << c.what;
    EXPECT_EQ(EntryTime(entry).has_value(), !c.text.empty()) << c.what;
    // The listing's shortcut from the MS-DOS fields gives the same text.
    std::string appended = "x";
    EXPECT_EQ(AppendEntryTimeText(appended, entry), !c.text.empty()) << c.what;
    EXPECT_EQ(appended, "x" + c.text) << c.what;
  }
}

TEST(EntryRow, IconKeyIsTheExtensionFromTheLastDot) {
  struct Case {
    std::string name;
    std::string key;
  };
  const std::vector<Case> cases{
      {"docs/", "/"},
      {"Makefile", "*"},
      {"a.TXT", "*.TXT"},
      {"x.tar.gz", "*.gz"},
      {"dir.old/readme", "*.old/readme"},  // "/" does not end the search
      {"dir.old\\readme", "*"},            // "\" after the dot does
      {"a.b:c", "*"},
      // 表 (0x95 0x5C) after the dot: its second byte is no "\".
      {"x.b\x95\x5C", "*.b\x95\x5C"},
      // A dot as second byte cannot happen in CP932 (trail bytes start at 0x40); a lone lead
      // byte at the end stays part of the extension.
      {"x.txt\x81", "*.txt\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(IconKey(c.name, CodePage::Cp932()), c.key) << c.name;
}

TEST(EntryRow, PiecesOfAFlaggedZipFolderAndOfAnLzhFile) {
  test::ScopedTimeZone tokyo("Asia/Tokyo");
  TZipHeader folder;
  folder.CentralHeader = {0x50, 0x4B, 0x01, 0x02};
  le::Put16<kCentralFlagsOffset>(folder.CentralHeader, 0x0800);
  folder.SetUncompressedSize(77);
  folder.HeaderPos = 1234;
  folder.FileName = "\xE8\xA1\xA8/";  // 表/ in UTF-8
  EXPECT_EQ(FormatOf(folder), EntryFormat::Zip);
  EXPECT_TRUE(IsFolderName(folder.FileName));
  EXPECT_EQ(IconKeyText(folder, CodePage::Cp932()), "/");
  EXPECT_EQ(EntryNameText(folder, CodePage::Cp932()), "表/");
  std::string noTime;
  EXPECT_FALSE(AppendEntryTimeText(noTime, folder));  // date and time 0
  EXPECT_EQ(noTime, "");

  TZipHeader file;
  file.LzhHeader[20] = 1;
  file.SetUncompressedSize(1234567);
  file.SetDosDateTime(0x46CF'645C);
  file.FileName = "\x95\x5C.Txt";  // 表.Txt in CP932
  EXPECT_EQ(FormatOf(file), EntryFormat::Lzh);
  EXPECT_EQ(file.LzhLevel(), 1);
  EXPECT_FALSE(IsFolderName(file.FileName));
  EXPECT_EQ(EntryNameText(file, CodePage::Cp932()), "表.Txt");
  EXPECT_EQ(SizeText(file.UncompressedSize()), "1,234,567");
  EXPECT_EQ(TimeText(EntryTime(file)), "2015/06/15 12:34:56");
  std::string timeText;
  EXPECT_TRUE(AppendEntryTimeText(timeText, file));
  EXPECT_EQ(timeText, "2015/06/15 12:34:56");
  EXPECT_EQ(IconKeyText(file, CodePage::Cp932()), "*.Txt");
}

// A name read as UTF-8 is taken in UTF-8 characters for its icon key too: in CP932 the
// bytes of あ (0xE3 0x81 0x82) would pair 0x82 with the "\" after it.
TEST(EntryRow, UnflaggedUtf8NameAndItsIconKeyReadAsUtf8) {
  struct Case {
    std::string name;
    std::string text;
    std::string iconKey;
  };
  const std::vector<Case> cases{
      {"\xE8\xB3\x87\xE6\x96\x99.\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88", "資料.テキスト", "*.テキスト"},
      {"x.b\xE3\x81\x82\\c", "x.bあ\\c", "*"},
  };
  for (const Case& c : cases) {
    TZipHeader entry;
    entry.CentralHeader = {0x50, 0x4B, 0x01, 0x02};
    entry.FileName = c.name;
    EXPECT_EQ(EntryNameText(entry, CodePage::Default()), c.text);
    EXPECT_EQ(IconKeyText(entry, CodePage::Default()), c.iconKey) << c.text;
  }
}

}  // namespace
}  // namespace velmor
