/*
 * Provides the viewer window and the browser that reads pages straight out of a help file. ForFile
 * keeps one window per file in a shared table and hands it the open file; SetFile passes that on
 * to the browser, the index and the search, and builds the contents tree. Choices in the three
 * tabs go through ShowLocal, which turns them into a chm: URL for the browser. HelpBrowser
 * resolves that URL in doSetSource and fetches the bytes in loadResource. ForFile has to come
 * before ShowTopic, which is what brings the window to the screen.
 */
#include "help/help_window.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "help/help_index_pane.h"
#include "help/help_search_pane.h"
#include "help/help_text_decoding.h"
#include "help/help_texts.h"

namespace velmor::help {

namespace {

constexpr const char* kScheme = "chm";
constexpr int kLocalRole = Qt::UserRole;
constexpr int kDefaultWidth = 760;
constexpr int kDefaultHeight = 540;
constexpr int kContentsWidth = 240;

QString Text(const char* text) { return QString::fromUtf8(text); }

// The table doesn't own the windows. ForFile adds an entry and the window's destructor takes it
// out.
QHash<QString, HelpWindow*>& Windows() {
  static QHash<QString, HelpWindow*> windows;
  return windows;
}

QString KeyOf(const QString& path) {
  // The canonical path makes different spellings of one file share a window. It is empty for a
  // file that doesn't exist, hence the absolute path as the second choice.
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

QByteArray ToByteArray(const std::vector<std::uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

QUrl ChmUrl(const std::string& object) {
  QUrl url;
  url.setScheme(QString::fromLatin1(kScheme));
  const QString text = QString::fromStdString(object);
  const qsizetype anchor = text.indexOf(QLatin1Char('#'));
  url.setPath(QString::fromStdString(ChmFile::ObjectPath(object)));
  // The anchor has to be set as the URL's fragment: "/second.html#part" gives the fragment "part",
  // to which the browser scrolls.
  if (anchor >= 0) url.setFragment(text.mid(anchor + 1));
  return url;
}

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(true);
  // Left off so that a clicked link comes to doSetSource below, which decides what goes to the
  // desktop.
  setOpenExternalLinks(false);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  // The same check applies to images and style sheets: a page gets none from outside the file.
  if (name.scheme() != QLatin1String(kScheme) || !file_) return {};
  const std::string object = ChmFile::ObjectPath(name.path().toStdString());
  const auto bytes = file_->Read(object);
  if (!bytes) return {};
  // Records objects that were really read; a failed request leaves no trace here.
  loaded_ << QString::fromStdString(object);
  const QByteArray data = ToByteArray(*bytes);
  // Pages are returned as decoded text, so that the declared charset or the file's language
  // applies instead of Qt's own guess. Style sheets are decoded without a declared charset, and
  // anything else, such as an image, goes back as raw bytes.
  if (type == QTextDocument::HtmlResource) return DecodeHelpHtml(data, file_->System().languageId);
  if (type == QTextDocument::StyleSheetResource) return DecodeHelpText(data, file_->System().languageId);
  return data;
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  // Resolved before the scheme is examined, because a relative link has none: "second.html" on
  // chm:/index.html becomes chm:/second.html. The first page has no source to resolve against and
  // is taken as it is.
  const QUrl resolved = source().isValid() ? source().resolved(name) : name;
  if (resolved.scheme() != QLatin1String(kScheme)) {
    // The page names the world outside the file: the desktop's browser shows it.
    if (resolved.scheme() == QLatin1String("http") || resolved.scheme() == QLatin1String("https") ||
        resolved.scheme() == QLatin1String("mailto"))
      QDesktopServices::openUrl(resolved);
    // Schemes other than chm and the three above are ignored, and the current page stays.
    return;
  }
  QTextBrowser::doSetSource(resolved, type);
}

HelpWindow* HelpWindow::Existing(const QString& path) { return Windows().value(KeyOf(path), nullptr); }

HelpWindow* HelpWindow::ForFile(std::shared_ptr<const ChmFile> file) {
  // The path is read before `file` is moved from below.
  const QString key = KeyOf(QString::fromStdString(file->path()));
  HelpWindow* window = Windows().value(key, nullptr);
  if (window == nullptr) {
    window = new HelpWindow(key);
    Windows().insert(key, window);
  }
  // Also done for a window already open, so that it takes up the newly opened file object.
  window->SetFile(std::move(file));
  return window;
}

HelpWindow::HelpWindow(const QString& key) : key_(key) {
  setAttribute(Qt::WA_DeleteOnClose);
  // The help goes with the program: an open help window does not keep it running.
  setAttribute(Qt::WA_QuitOnClose, false);
  setObjectName(QStringLiteral("HelpWindow"));
  // Comes first, since the layout and the connections below use Bar, Back and Forward.
  BuildBar();
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  Tabs = new QTabWidget(splitter);
  Tabs->setObjectName(QStringLiteral("Tabs"));
  Contents = new QTreeWidget(Tabs);
  Contents->setHeaderHidden(true);
  Contents->setObjectName(QStringLiteral("Contents"));
  Index = new HelpIndexPane(Tabs);
  Index->setObjectName(QStringLiteral("Index"));
  Search = new HelpSearchPane(Tabs);
  Search->setObjectName(QStringLiteral("Search"));
  Tabs->addTab(Contents, Text(kContentsTab));
  Tabs->addTab(Index, Text(kIndexTab));
  Tabs->addTab(Search, Text(kSearchTab));
  Browser = new HelpBrowser(splitter);
  Browser->setObjectName(QStringLiteral("Browser"));
  // Index 1 is the browser, the second child made in the splitter. It alone takes the extra width
  // when the window grows; the initial split is 240 to 520 pixels.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({kContentsWidth, kDefaultWidth - kContentsWidth});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Bar);
  layout->addWidget(splitter);
  resize(kDefaultWidth, kDefaultHeight);
  connect(Contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { ContentsClicked(item); });
  connect(Contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { ContentsClicked(item); });
  // A tab chosen from the mouse gives its page the keyboard: the user types at once.
  connect(Tabs, &QTabWidget::currentChanged, this, [this] { Tabs->currentWidget()->setFocus(); });
  connect(Index, &HelpIndexPane::TopicChosen, this, [this](const QString& local) { ShowLocal(local); });
  connect(Search, &HelpSearchPane::TopicChosen, this, [this](const QString& local) { ShowLocal(local); });
  // The browser's history switches the two actions from now on.
  connect(Browser, &QTextBrowser::backwardAvailable, Back, &QAction::setEnabled);
  connect(Browser, &QTextBrowser::forwardAvailable, Forward, &QAction::setEnabled);
}

void HelpWindow::BuildBar() {
  Bar = new QToolBar(this);
  Bar->setObjectName(QStringLiteral("Bar"));
  Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Back = Bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), Text(kBackCaption));
  Back->setObjectName(QStringLiteral("Back"));
  Back->setToolTip(Text(kBackTip));
  Back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
  Forward = Bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), Text(kForwardCaption));
  Forward->setObjectName(QStringLiteral("Forward"));
  Forward->setToolTip(Text(kForwardTip));
  Forward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
  // Nowhere to go until a second page was shown.
  Back->setEnabled(false);
  Forward->setEnabled(false);
  // Browser doesn't exist yet when this runs. The lambda reads the member when the action is
  // triggered, by which time the constructor has set it.
  connect(Back, &QAction::triggered, this, [this] { Browser->backward(); });
  connect(Forward, &QAction::triggered, this, [this] { Browser->forward(); });
}

HelpWindow::~HelpWindow() {
  // Removing the entry makes the next ForFile create a new window instead of finding a deleted
  // one. The comparison protects an entry that belongs to another window.
  if (Windows().value(key_) == this) Windows().remove(key_);
}

// Replaces file, title, index, search and contents, but loads no page; the browser keeps its page
// until ShowTopic or ShowLocal is called.
void HelpWindow::SetFile(std::shared_ptr<const ChmFile> file) {
  file_ = std::move(file);
  Browser->SetFile(file_);
  const std::uint32_t language = file_->System().languageId;
  QString title = DecodeHelpText(QByteArray::fromStdString(file_->System().title), language);
  if (title.isEmpty()) title = QFileInfo(QString::fromStdString(file_->path())).fileName();
  setWindowTitle(title);
  Index->SetFile(file_);
  Search->SetFile(file_);

  Contents->clear();
  const auto bytes = file_->ContentsBytes();
  // A file without contents leaves the tree empty.
  if (!bytes) return;
  // The tree follows the depth of each entry; a deeper entry hangs under the last one above it.
  std::vector<QTreeWidgetItem*> parents;
  const std::string_view html(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const QString charset = QString::fromStdString(HtmlCharset(html));
  for (const SitemapEntry& entry : ParseSitemap(html)) {
    const QString name = DecodeEntities(DecodeHelpText(QByteArray::fromStdString(entry.name), language, charset));
    const QString local = DecodeEntities(DecodeHelpText(QByteArray::fromStdString(entry.local), language, charset));
    // `parents` holds the path to the entry added last. For depths 0, 1, 1 the third entry cuts it
    // back to one element and becomes a sibling of the second. A jump from depth 0 to 3 is limited
    // to 1, and a first entry of any depth goes to the top.
    const std::size_t depth = std::min<std::size_t>(static_cast<std::size_t>(entry.depth), parents.size());
    parents.resize(depth);
    auto* item = depth == 0 ? new QTreeWidgetItem(Contents) : new QTreeWidgetItem(parents.back());
    // An entry without a name shows its target, so that the row isn't blank.
    item->setText(0, name.isEmpty() ? local : name);
    item->setData(0, kLocalRole, local);
    parents.push_back(item);
  }
  Contents->expandAll();
}

// A heading without a page has an empty local, which ShowLocal ignores.
void HelpWindow::ContentsClicked(QTreeWidgetItem* item) { ShowLocal(item->data(0, kLocalRole).toString()); }

void HelpWindow::ShowLocal(const QString& local) {
  if (local.isEmpty()) return;
  std::string object = local.toStdString();
  // Brings the ways of writing a local to one form: "velmor.chm::\html\a.html" loses all up to
  // "::", gets forward slashes and ends as "/html/a.html"; "a.html" gets its leading "/".
  if (const std::size_t inside = object.find("::"); inside != std::string::npos) object.erase(0, inside + 2);
  std::replace(object.begin(), object.end(), '\\', '/');
  if (object.empty() || object.front() != '/') object.insert(object.begin(), '/');
  Browser->setSource(ChmUrl(object));
}

void HelpWindow::ShowTopic(const std::string& object) {
  const QUrl url = ChmUrl(object);
  // Must be asked before setSource changes the source. The anchor is left out, since another place
  // on the same page doesn't make QTextBrowser load it again.
  const bool samePage = Browser->source().matches(url, QUrl::RemoveFragment);
  Browser->setSource(url);
  // The same page from a file that may have been opened anew: read again.
  if (samePage) Browser->reload();
  show();
  // For a window that was already open behind others, show alone would not bring it forward.
  raise();
  activateWindow();
}

// The path has no anchor, and it is empty until a page has been shown.
QString HelpWindow::CurrentTopic() const { return Browser->source().path(); }

}  // namespace velmor::help
