#include "ui/shell_icons.h"

#include <QApplication>
#include <QDir>
#include <QMimeDatabase>
#include <QStyle>

namespace velmor::ui {

namespace {

constexpr int kSmallIconSize = 16;

QIcon Bundled(const char* name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))); }

// The theme's icon, else `fallback`.
QIcon Themed(const QString& name, const QIcon& fallback) {
  const QIcon icon = QIcon::fromTheme(name);
  return HasPicture(icon) ? icon : fallback;
}

}  // namespace

bool HasPicture(const QIcon& icon) {
  return !icon.isNull() && !icon.pixmap(kSmallIconSize, kSmallIconSize).isNull();
}

void AddSystemIconFolders() {
  QStringList paths = QIcon::themeSearchPaths();
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
  const QString home = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
  for (const QString& dir : QStringList{home} + dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    const QString icons = dir + QStringLiteral("/icons");
    if (!paths.contains(icons) && QDir(icons).exists()) paths.append(icons);
  }
  QIcon::setThemeSearchPaths(paths);
  // The desktop's own choice stands; without one (a bare X server, offscreen) Breeze.
  const QString theme = QIcon::themeName();
  if (theme.isEmpty() || theme == QStringLiteral("hicolor")) QIcon::setThemeName(QStringLiteral("breeze"));
  QIcon::setFallbackThemeName(QStringLiteral("breeze"));
}

QIcon GetShellIcon(const QString& pattern, bool folder) {
  QStyle* style = QApplication::style();
  if (folder) return Themed(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon));
  static const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(pattern, QMimeDatabase::MatchExtension);
  QStringList names{type.iconName()};
  for (const QString& alias : type.aliases()) names.append(QString(alias).replace(QLatin1Char('/'), QLatin1Char('-')));
  names.append(type.genericIconName());
  names.append(QStringLiteral("unknown"));
  for (const QString& name : names) {
    const QIcon icon = QIcon::fromTheme(name);
    if (HasPicture(icon)) return icon;
  }
  return style->standardIcon(QStyle::SP_FileIcon);
}

QList<QIcon> ImageList1Pictures() {
  QList<QIcon> pictures{
      Themed(QStringLiteral("document-open"), Bundled("open")),
      Themed(QStringLiteral("edit-select-all"), Bundled("select-all")),
      Themed(QStringLiteral("clock"), Bundled("change-entries")),
      Themed(QStringLiteral("document-properties"), Bundled("change-archive")),
      Themed(QStringLiteral("application-exit"), Bundled("exit")),
      Themed(QStringLiteral("help-about"), Bundled("about")),
      Bundled("help"),
  };
  // The picture of help files replaces the help picture, as the help item shows a help file.
  const QIcon help = GetShellIcon(QStringLiteral("*.chm"), false);
  const QIcon unknown = GetShellIcon(QStringLiteral("*"), false);
  if (HasPicture(help) && help.cacheKey() != unknown.cacheKey() && help.name() != unknown.name()) {
    pictures[kHelpPicture] = help;
  } else {
    pictures[kHelpPicture] = Themed(QStringLiteral("help-contents"), Bundled("help"));
  }
  return pictures;
}

QIcon ApplicationIcon() { return Themed(QStringLiteral("velmor"), Bundled("velmor")); }

}  // namespace velmor::ui
