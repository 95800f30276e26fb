#pragma once
// The text of the About box: the program's name and version, the archive last opened, what
// the program does, and its copyright line; each line ends with CR LF.

#include <QString>

namespace velmor::ui {

inline constexpr const char* kAboutCaption = "バージョン情報";

QString AboutText(const QString& applicationTitle, const QString& productVersion, const QString& archiveName,
                  const QString& legalCopyright);

// Every "ZIP", in any case of its ASCII letters, followed by ", LZH".
QString WithLzhBesideZip(const QString& line);

}  // namespace velmor::ui
