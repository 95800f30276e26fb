// The About box's text: eight lines ending in CR LF, "ZIP, LZH" only in the description, the
// archive path as it is.

#include "ui/about_text.h"

#include <gtest/gtest.h>

#include "window_test_support.h"

namespace velmor {
namespace {

using test::Q;

QString Expected(const char* version, const char* archive, const char* copyright) {
  return Q("ミルトナ Version ") + Q(version) + Q("\r\n（現在開いているファイル = ") + Q(archive) +
         Q("）\r\n\r\nZIP, LZH 形式で圧縮された書庫内ファイルの更新日時を変更したり、\r\n"
           "書庫ファイルの更新日時を変更することができます。\r\n"
           "自己解凍書庫の書庫内ファイルでも変更することができます。\r\n\r\n") +
         Q(copyright) + Q("\r\n");
}

TEST(AboutText, EightLines) {
  struct Case {
    const char* version;
    const char* archive;
    const char* copyright;
    const char* shownArchive;
  };
  const Case cases[] = {
      {"0.1.0", "", "Copyright (C) 2026 velmor developers", "なし"},
      {"0.1.0", "/home/u/a.zip", "(C)", "/home/u/a.zip"},
      {"0.1.0", "/home/u/Zip/ZIP.zIp", "(C)", "/home/u/Zip/ZIP.zIp"},
      {"", "/tmp/x.lzh", "", "/tmp/x.lzh"},
      {"", "", "", "なし"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ui::AboutText(Q("ミルトナ"), Q(c.version), Q(c.archive), Q(c.copyright)),
              Expected(c.version, c.shownArchive, c.copyright))
        << c.archive;
  }
}

TEST(AboutText, ZipGetsLzhInAnyCaseOfAsciiLetters) {
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"ZIP 形式", "ZIP, LZH 形式"},
      {"zip zIp", "ZIP, LZH ZIP, LZH"},
      {"ZIPZIP", "ZIP, LZHZIP, LZH"},
      {"ZI P", "ZI P"},
      {"ＺＩＰ", "ＺＩＰ"},  // full-width letters are no ASCII
      {"zı̇p", "zı̇p"},        // nor is a dotless i
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::WithLzhBesideZip(Q(c.line)), Q(c.expected)) << c.line;
}

}  // namespace
}  // namespace velmor
