/*
 * Turns the HTML pages of a help file into folded plain text and finds those that contain all the
 * words of a query. The first Find calls Build, which decodes each page, takes its title and
 * stores its text; later calls search the stored pages. PageText is the tag stripper behind both
 * titles and body text, and SearchFolded is applied to pages and queries alike, without which they
 * would not compare. The title helpers also serve the index pane.
 */
#include "help/help_search.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "core/ascii_text.h"
#include "help/help_text_decoding.h"

namespace velmor::help {

namespace {

// Tags after which a reader sees a break: their words do not run into the next ones. Others
// (<b>, <a>, <span>) may stand inside a word, Japanese words especially.
bool PartsWords(const QString& name) {
  // The names are in lower case and without "/", so callers pass them in that form.
  static const QSet<QString> kBlocks = {
      QStringLiteral("br"),    QStringLiteral("p"),          QStringLiteral("div"), QStringLiteral("li"),
      QStringLiteral("ul"),    QStringLiteral("ol"),         QStringLiteral("dt"),  QStringLiteral("dd"),
      QStringLiteral("h1"),    QStringLiteral("h2"),         QStringLiteral("h3"),  QStringLiteral("h4"),
      QStringLiteral("h5"),    QStringLiteral("h6"),         QStringLiteral("tr"),  QStringLiteral("td"),
      QStringLiteral("th"),    QStringLiteral("table"),      QStringLiteral("pre"), QStringLiteral("hr"),
      QStringLiteral("title"), QStringLiteral("blockquote"), QStringLiteral("img")};
  return kBlocks.contains(name);
}

// The tag's name in lower case, "/" kept for an end tag: "p", "/title".
QString TagName(QStringView tag) {
  // Starts behind "<" and stops at the first character that is no letter or digit: "</H1" gives
  // "/h1", "<br/" gives "br", and "<p class=x" gives "p".
  qsizetype end = 1;
  if (end < tag.size() && tag[end] == QLatin1Char('/')) ++end;
  while (end < tag.size() && (tag[end].isLetterOrNumber())) ++end;
  return tag.mid(1, end - 1).toString().toLower();
}

bool IsHtml(const std::string& object) {
  return EndsWithIgnoringAsciiCase(object, ".htm") || EndsWithIgnoringAsciiCase(object, ".html");
}

QString NameOf(const std::string& object) {
  const QString path = QString::fromStdString(object);
  // Without a "/" lastIndexOf gives -1, so the whole string is the name.
  return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString DecodedPage(const ChmFile& file, const std::string& object) {
  const auto bytes = file.Read(object);
  // An unreadable page counts as empty text; its title then falls back to the object's name.
  if (!bytes) return {};
  const QByteArray data(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
  return DecodeHelpHtml(data, file.System().languageId);
}

}  // namespace

QString PageText(const QString& html) {
  QString text;
  text.reserve(html.size());
  qsizetype pos = 0;
  while (pos < html.size()) {
    const qsizetype open = html.indexOf(QLatin1Char('<'), pos);
    text += QStringView(html).mid(pos, (open < 0 ? html.size() : open) - pos);
    if (open < 0) break;
    // Comments are recognised before tags, because a ">" inside one would otherwise end it early.
    // An unclosed comment swallows the rest of the page.
    if (QStringView(html).mid(open, 4) == QLatin1String("<!--")) {
      const qsizetype end = html.indexOf(QLatin1String("-->"), open + 4);
      pos = end < 0 ? html.size() : end + 3;
      continue;
    }
    const qsizetype close = html.indexOf(QLatin1Char('>'), open);
    if (close < 0) break;
    const QString name = TagName(QStringView(html).mid(open, close - open));
    pos = close + 1;
    // What a script or a style sheet holds is no text of the page.
    if (name == QLatin1String("script") || name == QLatin1String("style")) {
      const qsizetype end = html.indexOf(QLatin1String("</") + name, pos, Qt::CaseInsensitive);
      // Stops at the end tag itself, not behind it. The next round reads it as "/script" or
      // "/style", which matches neither name here and is dropped like other tags.
      pos = end < 0 ? html.size() : end;
      continue;
    }
    // Start and end tags are treated alike: "a<br>b" becomes "a b", while "a<b>b" stays the one
    // word "ab".
    if (PartsWords(name.startsWith(QLatin1Char('/')) ? name.mid(1) : name)) text += QLatin1Char(' ');
  }
  // DecodeEntities doesn't know &nbsp;, so it is replaced beforehand. Entities are decoded after
  // the tags are gone, so that "&lt;b&gt;" survives as the visible text "<b>".
  text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
  return DecodeEntities(text).simplified();
}

QString PageTitle(const QString& html) {
  // The lazy match stops at the first end tag, and the dot also matches line breaks, for titles
  // spread over several lines.
  static const QRegularExpression kTitle(
      QStringLiteral("<title[^>]*>(.*?)</title"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = kTitle.match(html);
  return match.hasMatch() ? PageText(match.captured(1)) : QString();
}

// Form KC composes again after decomposing, so half-width "ｶﾞ" becomes the single letter "ガ" and
// either way of typing matches.
QString SearchFolded(const QString& text) { return text.normalized(QString::NormalizationForm_KC).toCaseFolded(); }

QString PageTitleOf(const ChmFile& file, const std::string& object) {
  const QString title = PageTitle(DecodedPage(file, object));
  return title.isEmpty() ? NameOf(object) : title;
}

void HelpSearch::Build() {
  // Set before the null check, so a search without a file counts as built and finds nothing.
  built_ = true;
  if (!file_) return;
  for (const std::string& object : file_->Objects()) {
    if (!IsHtml(object)) continue;
    const QString html = DecodedPage(*file_, object);
    QString title = PageTitle(html);
    if (title.isEmpty()) title = NameOf(object);
    // The page's text includes its title, since PageText keeps what stands inside <title>.
    pages_.push_back({object, title, SearchFolded(PageText(html))});
  }
}

// The pointers refer to elements of pages_, which is not changed after Build. They stay valid as
// long as this HelpSearch lives.
std::vector<const HelpPage*> HelpSearch::Find(const QString& query) {
  if (!built_) Build();
  const QStringList words = SearchFolded(query).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  std::vector<const HelpPage*> found;
  // all_of is true for an empty list, so without this return a blank query would find every page.
  if (words.isEmpty()) return found;
  for (const HelpPage& page : pages_) {
    const bool all =
        std::all_of(words.begin(), words.end(), [&](const QString& word) { return page.text.contains(word); });
    if (all) found.push_back(&page);
  }
  return found;
}

}  // namespace velmor::help
