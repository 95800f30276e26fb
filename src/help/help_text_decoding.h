#pragma once
// Texts of a help file as Qt strings: a page by its own charset, else UTF-8 when the bytes are
// valid UTF-8, else the code page of the file's language (Shift-JIS for Japanese).

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace velmor::help {

QString DecodeHelpText(const QByteArray& bytes, std::uint32_t languageId, const QString& charset = {});
// A page or a table of contents: its <meta> charset first.
QString DecodeHelpHtml(const QByteArray& bytes, std::uint32_t languageId);
// &amp; &lt; &gt; &quot; &apos; &#NN; &#xNN; as their characters; others stay.
QString DecodeEntities(const QString& text);

}  // namespace velmor::help
