// TFileVerInfo on Windows programs made by the MinGW toolchain and on this test program, which
// links the program's own version resource: the string table chosen by the user's language,
// empty values without version information, and the icons kept from the file before.

#include "ui/file_ver_info.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/pe_fixtures.h"
#include "support/test_support.h"

namespace velmor {
namespace {

using ui::TFileVerInfo;

// The locale variables for the lifetime of the object: LC_ALL and LC_MESSAGES unset, LANG given.
class ScopedLang {
 public:
  // Saves the variables that are set, clears all three, then sets LANG. LC_ALL and LC_MESSAGES
  // have to go because either would take precedence over LANG.
  explicit ScopedLang(const char* lang) {
    for (const char* name : kNames) {
      // The value is copied into a string before unsetenv, after which the pointer from getenv may
      // no longer be valid.
      if (const char* value = ::getenv(name)) saved_[name] = value;
      ::unsetenv(name);
    }
    ::setenv("LANG", lang, 1);
  }
  // Puts each variable back as the constructor found it, so that one case's language does not
  // reach the next.
  ~ScopedLang() {
    for (const char* name : kNames) {
      const auto found = saved_.find(name);
      // A name missing from the map was unset before and is unset again. One that was set but
      // empty is in the map and comes back empty.
      if (found == saved_.end()) {
        ::unsetenv(name);
      } else {
        ::setenv(name, found->second.c_str(), 1);
      }
    }
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::string> saved_;
};

// Expands in the test's own body, so a return made by either check leaves the test itself. The
// do-while makes the pair one statement.
#define VELMOR_REQUIRE_MINGW()                         \
  do {                                                 \
    VELMOR_REQUIRE_TOOL(test::kMingwResourceCompiler); \
    VELMOR_REQUIRE_TOOL(test::kMingwCompiler);         \
  } while (0)

// The key is eight hex digits, language then code page: 041103A4 is language 0x0411 and code page
// 0x03A4, which is 932. It has to agree with a translation pair given beside it. The tag goes into
// the values, so a value read back tells which table it came from.
test::PeStringTable Table(const std::string& key, const std::string& tag) {
  return {key, {{"ProductVersion", tag + " 1.0"}, {"LegalCopyright", "(C) " + tag}}};
}

TEST(FileVerInfo, StringTableChosenByTheUsersLanguage) {
  VELMOR_REQUIRE_MINGW();
  struct Case {
    const char* what;
    test::PeVersionInfo info;
    const char* lang;
    const char* key;
    const char* product;
  };
  const test::PeVersionInfo english{{Table("040904B0", "English")}, {{0x0409, 1200}}};
  const test::PeVersionInfo englishThenJapanese{{Table("040904B0", "English"), Table("041103A4", "日本語")},
                                                {{0x0409, 1200}, {0x0411, 932}}};
  // Two tables share language 0x0411 and differ only in code page, 932 and 1200, so the language
  // alone does not decide between them.
  const test::PeVersionInfo twoJapanese{
      {Table("040904B0", "English"), Table("041103A4", "sjis"), Table("041104B0", "unicode")},
      {{0x0409, 1200}, {0x0411, 932}, {0x0411, 1200}}};
  // With Japanese as entry 0, falling back to the first entry can be told from falling back to
  // English.
  const test::PeVersionInfo japaneseFirst{{Table("041103A4", "日本語"), Table("040904B0", "English")},
                                          {{0x0411, 932}, {0x0409, 1200}}};
  const Case cases[] = {
      {"one translation, Japanese user", english, "ja_JP.UTF-8", "040904B0", "English 1.0"},
      {"one translation, no language", english, "C", "040904B0", "English 1.0"},
      {"English then Japanese, Japanese user", englishThenJapanese, "ja_JP.UTF-8", "041103A4", "日本語 1.0"},
      {"English then Japanese, English user", englishThenJapanese, "en_US.UTF-8", "040904B0", "English 1.0"},
      {"English then Japanese, German user", englishThenJapanese, "de_DE.UTF-8", "040904B0", "English 1.0"},
      {"two Japanese tables: the later wins", twoJapanese, "ja_JP.UTF-8", "041104B0", "unicode 1.0"},
      {"Japanese then English, English user", japaneseFirst, "en_US.UTF-8", "040904B0", "English 1.0"},
      {"entry 0 when no other is in the language", japaneseFirst, "de_DE.UTF-8", "041103A4", "日本語 1.0"},
  };
  test::TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    // The program is made before the language changes, so the toolchain runs under the outer
    // locale. The counter gives each case its own file, p0.exe, p1.exe and so on.
    const auto exe = test::MakePeProgram(dir, "p" + std::to_string(n++) + ".exe", c.info);
    // Declared before the TFileVerInfo, it outlives it, so both the loading and the reads below
    // happen under this language.
    ScopedLang lang(c.lang);
    TFileVerInfo info;
    info.SetFileName(QString::fromStdString(exe.string()));
    EXPECT_TRUE(info.IsLoaded()) << c.what;
    EXPECT_EQ(info.GetTranslation().toStdString(), c.key) << c.what;
    EXPECT_EQ(info.ProductVersion().toStdString(), c.product) << c.what;
    // Table writes no Comments string, so this asks for a name the chosen table lacks.
    EXPECT_EQ(info.GetStringValue(QStringLiteral("Comments")), QString()) << c.what;
    // Asking by full path for the expected key must give the same text as the accessor, which ties
    // the accessor to that table.
    EXPECT_EQ(info.QueryValue(QStringLiteral("\\StringFileInfo\\") + QString::fromUtf8(c.key) +
                              QStringLiteral("\\ProductVersion")),
              info.ProductVersion())
        << c.what;
  }
}

TEST(FileVerInfo, FilesWithoutVersionInformationGiveEmptyValuesAndKeepTheIcons) {
  VELMOR_REQUIRE_MINGW();
  test::TempDir dir;
  const auto with =
      test::MakePeProgram(dir, "with.exe", test::PeVersionInfo{{Table("041103A4", "v")}, {{0x0411, 932}}});
  const auto without = test::MakePeProgram(dir, "without.exe", std::nullopt);
  test::WriteBytes(dir / "notes.txt", test::ToBytes("no program at all"));
  ScopedLang lang("ja_JP.UTF-8");
  // Three ways to have no version information: a program built without it, a file that is not a
  // program, and a path where nothing exists.
  for (const auto& other : {without, dir / "notes.txt", dir / "missing.exe"}) {
    TFileVerInfo info;
    // A new object has no icon, so the icons found below come from with.exe.
    EXPECT_TRUE(info.LargeIcon().isNull());
    info.SetFileName(QString::fromStdString(with.string()));
    ASSERT_EQ(info.ProductVersion(), QStringLiteral("v 1.0"));
    // These have to hold before the keys are taken, since two null icons would have equal keys and
    // the comparison at the end would prove nothing.
    ASSERT_FALSE(info.LargeIcon().isNull());
    ASSERT_FALSE(info.SmallIcon().isNull());
    // The key identifies an icon's contents, so an equal key after the second SetFileName means
    // the same icon, not one that looks like it.
    const qint64 large = info.LargeIcon().cacheKey();
    const qint64 small = info.SmallIcon().cacheKey();
    // value(0) gives an invalid size when the list is empty, so an icon without sizes fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(info.LargeIcon().availableSizes().value(0), QSize(32, 32));
    EXPECT_EQ(info.SmallIcon().availableSizes().value(0), QSize(16, 16));

    info.SetFileName(QString::fromStdString(other.string()));
    // The name changes even though nothing is loaded from the new file.
    EXPECT_EQ(info.FileName().toStdString(), other.string());
    EXPECT_FALSE(info.IsLoaded()) << other;
    EXPECT_EQ(info.GetTranslation(), QString()) << other;
    EXPECT_EQ(info.ProductVersion(), QString()) << other;
    EXPECT_EQ(info.LegalCopyright(), QString()) << other;
    EXPECT_EQ(info.QueryValue(QStringLiteral("\\VarFileInfo\\Translation")), QString()) << other;
    EXPECT_EQ(info.LargeIcon().cacheKey(), large) << other;
    EXPECT_EQ(info.SmallIcon().cacheKey(), small) << other;
  }
}

TEST(FileVerInfo, LoadedPointsAnEmptyNameAtTheRunningProgram) {
  auto owner = std::make_unique<QObject>();
  // The parent owns this object, so the test must not delete it.
  auto* info = new TFileVerInfo(owner.get());
  // The spy is separate from the object it watches, so its count can still be read after the
  // object is gone.
  QSignalSpy freed(info, &QObject::destroyed);
  info->Loaded();
  EXPECT_EQ(info->FileName(), QCoreApplication::applicationFilePath());
  // This test program links the program's own version resource.
  EXPECT_EQ(info->GetTranslation(), QStringLiteral("041103A4"));
  EXPECT_EQ(info->ProductVersion(), QStringLiteral(VELMOR_PROJECT_VERSION));
  EXPECT_EQ(info->LegalCopyright(), QStringLiteral(VELMOR_COPYRIGHT_LINE));

  // A name already given stays.
  TFileVerInfo named;
  // The path need not exist: only the name is compared, and Loaded must not replace it.
  named.SetFileName(QStringLiteral("/nonexistent"));
  named.Loaded();
  EXPECT_EQ(named.FileName(), QStringLiteral("/nonexistent"));

  // From here on info dangles, and only the spy may be used.
  owner.reset();  // the owner frees the component
  EXPECT_EQ(freed.count(), 1);
}

}  // namespace
}  // namespace velmor
