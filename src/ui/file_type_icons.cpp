/*
 * Finds icons by theme name, falling back to the widget style's built-in ones when the theme has
 * no drawable picture. The search paths and theme names set here are global to Qt, so they must be
 * set before the first lookup that relies on them.
 */
#include "ui/file_type_icons.h"

#include <QApplication>
#include <QDir>
#include <QMimeDatabase>
#include <QStringList>
#include <QStyle>

namespace velmor::ui {

namespace {

constexpr int kSmallIconSize = 16;

}  // namespace

// A non-null icon can still yield no pixmap, so one is actually requested.
bool HasPicture(const QIcon& icon) { return !icon.isNull() && !icon.pixmap(kSmallIconSize, kSmallIconSize).isNull(); }

void AddSystemIconFolders() {
  QStringList paths = QIcon::themeSearchPaths();
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
  const QString home = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
  for (const QString& dir : QStringList{home} + dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    const QString icons = dir + QStringLiteral("/icons");
    // Skipping listed folders keeps a repeated call from adding duplicates.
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
  if (folder) {
    const QIcon icon = QIcon::fromTheme(QStringLiteral("folder"));
    return HasPicture(icon) ? icon : style->standardIcon(QStyle::SP_DirIcon);
  }
  static const QMimeDatabase database;
  // Matches on the name alone, so a pattern such as "*.txt" works without a file on disk.
  const QMimeType type = database.mimeTypeForFile(pattern, QMimeDatabase::MatchExtension);
  QStringList names{type.iconName()};
  // Theme icon names use a dash for the slash: "text/plain" becomes "text-plain". Names run from
  // specific to generic, and the first with a picture wins.
  for (const QString& alias : type.aliases()) names.append(QString(alias).replace(QLatin1Char('/'), QLatin1Char('-')));
  names.append(type.genericIconName());
  names.append(QStringLiteral("unknown"));
  for (const QString& name : names) {
    const QIcon icon = QIcon::fromTheme(name);
    if (HasPicture(icon)) return icon;
  }
  return style->standardIcon(QStyle::SP_FileIcon);
}

}  // namespace velmor::ui
