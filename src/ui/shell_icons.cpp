/*
 * Takes command icons from the desktop theme first, and from the bundled SVG files where the theme
 * has no picture. The help picture is settled last: the icon of help files, then the theme's, then
 * the bundled one.
 */
#include "ui/shell_icons.h"

#include <QApplication>
#include <QStyle>

namespace velmor::ui {

namespace {

QIcon Bundled(const char* name) { return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))); }

// The theme's icon, else `fallback`.
QIcon Themed(const QString& name, const QIcon& fallback) {
  const QIcon icon = QIcon::fromTheme(name);
  return HasPicture(icon) ? icon : fallback;
}

}  // namespace

QList<QIcon> ImageList1Pictures() {
  // The order must follow ImageList1Index; the last entry only holds the help picture's place.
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
  // The icon must differ from that of "*" in both cache key and name: two icons with empty names
  // count as the same, and the fallback is used.
  if (HasPicture(help) && help.cacheKey() != unknown.cacheKey() && help.name() != unknown.name()) {
    pictures[kHelpPicture] = help;
  } else {
    pictures[kHelpPicture] = Themed(QStringLiteral("help-contents"), Bundled("help"));
  }
  return pictures;
}

QIcon ApplicationIcon() { return Themed(QStringLiteral("velmor"), Bundled("velmor")); }

}  // namespace velmor::ui
