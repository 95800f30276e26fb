/*
 * Builds the About text as a list of lines and joins them at the end, each with its own line
 * ending. The description lines first pass through a scan that adds LZH wherever ZIP is named.
 */
#include "ui/about_text.h"

#include <QStringList>

namespace velmor::ui {

namespace {

constexpr const char* kVersionWord = " Version ";
constexpr const char* kOpenFileBefore = "（現在開いているファイル = ";
constexpr const char* kNoOpenFile = "なし";
constexpr const char* kOpenFileAfter = "）";
// Written when the program read only ZIP; the formats it reads since are added where ZIP is named.
constexpr const char* kDescription[] = {
    "ZIP 形式で圧縮された書庫内ファイルの更新日時を変更したり、",
    "書庫ファイルの更新日時を変更することができます。",
    "自己解凍書庫の書庫内ファイルでも変更することができます。",
};
constexpr const char* kLineEnd = "\r\n";

// Folds only a to z, so the match is the same in every locale and full-width letters stay as they
// are.
char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

}  // namespace

// The match ignores word boundaries and is written back in capitals: "a zip b" becomes "a ZIP, LZH
// b".
QString WithLzhBesideZip(const QString& line) {
  static const QString zip = QStringLiteral("ZIP");
  QString out;
  qsizetype i = 0;
  while (i < line.size()) {
    // The length test comes first, so line[i + k] below can't run past the end.
    bool match = i + zip.size() <= line.size();
    for (qsizetype k = 0; match && k < zip.size(); ++k) match = AsciiUpper(line[i + k].unicode()) == zip[k].unicode();
    if (match) {
      out += QStringLiteral("ZIP, LZH");
      // Continues after the matched letters of the input; the inserted text is never searched
      // again.
      i += zip.size();
    } else {
      out += line[i++];
    }
  }
  return out;
}

QString AboutText(const QString& applicationTitle, const QString& productVersion, const QString& archiveName,
                  const QString& legalCopyright) {
  QStringList lines;
  lines << applicationTitle + QString::fromUtf8(kVersionWord) + productVersion;
  lines << QString::fromUtf8(kOpenFileBefore) + (archiveName.isEmpty() ? QString::fromUtf8(kNoOpenFile) : archiveName) +
               QString::fromUtf8(kOpenFileAfter);
  lines << QString();
  for (const char* line : kDescription) lines << WithLzhBesideZip(QString::fromUtf8(line));
  lines << QString();
  lines << legalCopyright;
  QString text;
  for (const QString& line : lines) text += line + QLatin1String(kLineEnd);
  return text;
}

}  // namespace velmor::ui
