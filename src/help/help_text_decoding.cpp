/*
 * Decodes the raw bytes of a help file into QStrings and resolves character entities.
 * DecodeHelpHtml looks up the charset the page declares and passes it on to DecodeHelpText, which
 * tries one encoding after another. DecodeEntities works on text that is already decoded, so it is
 * called after them.
 */
#include "help/help_text_decoding.h"

#include <QStringDecoder>

#include <string_view>

#include "help/chm_formats.h"

namespace velmor::help {

namespace {

// The low ten bits of a Windows language identifier are the primary language: 0x0411 & 0x3FF is
// 0x11, Japanese, whatever the sublanguage bits say.
constexpr std::uint32_t kPrimaryLanguageMask = 0x3FF;
constexpr std::uint32_t kJapanese = 0x11;

const char* LanguageCodePage(std::uint32_t languageId) {
  return (languageId & kPrimaryLanguageMask) == kJapanese ? "Shift_JIS" : "Windows-1252";
}

}  // namespace

QString DecodeHelpText(const QByteArray& bytes, std::uint32_t languageId, const QString& charset) {
  if (!charset.isEmpty()) {
    QStringDecoder named(charset.toLatin1().constData());
    // A charset name that Qt doesn't know is passed over, and the guesses below decide.
    if (named.isValid()) return named.decode(bytes);
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  // hasError is meaningful once the bytes have been decoded. UTF-8 goes before the code page
  // because it rejects most text in other encodings, while Windows-1252 would accept almost
  // anything.
  if (!utf8.hasError()) return text;
  QStringDecoder local(LanguageCodePage(languageId));
  // Qt may lack a converter for the code page. Latin-1 then still gives one character for each
  // byte.
  if (local.isValid()) return local.decode(bytes);
  return QString::fromLatin1(bytes);
}

QString DecodeHelpHtml(const QByteArray& bytes, std::uint32_t languageId) {
  const std::string charset = HtmlCharset(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return DecodeHelpText(bytes, languageId, QString::fromStdString(charset));
}

// One pass, never decoding its own output: "&amp;lt;" becomes "&lt;", not "<".
QString DecodeEntities(const QString& text) {
  if (!text.contains(QLatin1Char('&'))) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The ';' is looked for only as far as a name may reach: a text of many '&' without one
    // would otherwise be searched to its end from each of them.
    const qsizetype near = text[i] == QLatin1Char('&') ? QStringView(text).mid(i, 11).indexOf(QLatin1Char(';')) : -1;
    // The window of 11 characters holds "&", up to nine characters of name and ";", enough for the
    // longest code point in hex, "&#x10FFFF;".
    const qsizetype end = near < 0 ? -1 : i + near;
    if (end < 0) {
      out += text[i];
      continue;
    }
    const QString name = text.mid(i + 1, end - i - 1);
    QString replacement;
    if (name == QLatin1String("amp"))
      replacement = QStringLiteral("&");
    else if (name == QLatin1String("lt"))
      replacement = QStringLiteral("<");
    else if (name == QLatin1String("gt"))
      replacement = QStringLiteral(">");
    else if (name == QLatin1String("quot"))
      replacement = QStringLiteral("\"");
    else if (name == QLatin1String("apos"))
      replacement = QStringLiteral("'");
    else if (name.startsWith(QLatin1Char('#'))) {
      bool ok = false;
      // "&#x3042;" is read from behind the "x" in base 16 and "&#12354;" from behind the "#" in
      // base 10; both give "あ".
      const uint code = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'))
                            ? name.mid(2).toUInt(&ok, 16)
                            : name.mid(1).toUInt(&ok, 10);
      // Zero and numbers beyond the last Unicode code point leave the replacement empty, so the
      // entity stays as written.
      if (ok && code > 0 && code <= 0x10FFFF) {
        const char32_t c = code;
        replacement = QString::fromUcs4(&c, 1);
      }
    }
    if (replacement.isEmpty()) {
      // Just the "&" is copied and the scan goes on right behind it, so in "&x &lt;" the later
      // entity is still resolved.
      out += text[i];
      continue;
    }
    out += replacement;
    // Moves to the ";", which the loop's increment then steps over.
    i = end;
  }
  return out;
}

}  // namespace velmor::help
