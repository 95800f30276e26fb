#include "ui/app_setup.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ui/shell_icons.h"

// Resources of a static library are registered by hand, outside any namespace.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace velmor::ui {

namespace {

// Japanese fonts in order of preference; the first one installed is the window's font.
constexpr const char* kJapaneseFonts[] = {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP", "VL PGothic", "TakaoPGothic"};

}  // namespace

void SetUpApplication(QApplication& application) {
  InitIconResources();
  AddSystemIconFolders();
  // Qt's own Japanese words for the standard buttons (OK, キャンセル).
  auto* translator = new QTranslator(&application);
  if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  }
  // The whole list goes to Qt, which takes the first one installed. Looking the names up in
  // families() first fails under a Japanese locale, where that list holds the fonts' Japanese
  // names (「IPA Pゴシック」) and so missed the proportional font.
  QFont font = QApplication::font();
  QStringList families;
  for (const char* name : kJapaneseFonts) families.append(QString::fromUtf8(name));
  font.setFamilies(families);
  QApplication::setFont(font);
  QApplication::setWindowIcon(ApplicationIcon());
}

}  // namespace velmor::ui
