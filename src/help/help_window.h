#pragma once
// The help viewer's window: one per help file, reused by every later request for that file. On
// the left three tabs: the contents of the file (from its .hhc; a click shows the page), its
// index (.hhk) and a full-text search; the page on the right in a QTextBrowser that reads pages,
// images and style sheets from the file itself ("chm:///index.html"). 戻る and 進む (Alt+Left,
// Alt+Right) walk the pages shown, whichever way they came. Links out of the file (http, https,
// mailto) go to the desktop's browser, never inside.

#include <QStringList>
#include <QTextBrowser>
#include <QWidget>

#include <memory>
#include <string>

#include "help/chm_file.h"

class QAction;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmor::help {

class HelpIndexPane;
class HelpSearchPane;

class HelpBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  explicit HelpBrowser(QWidget* parent = nullptr);
  void SetFile(std::shared_ptr<const ChmFile> file) { file_ = std::move(file); }
  QVariant loadResource(int type, const QUrl& name) override;
  // The objects read from the file so far, for the tests: "/pic.png".
  const QStringList& LoadedObjects() const { return loaded_; }

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

 private:
  std::shared_ptr<const ChmFile> file_;
  QStringList loaded_;
};

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // The window of the file at `file->path()` (compared as canonical paths), made when there is
  // none, now showing `file`'s contents.
  static HelpWindow* ForFile(std::shared_ptr<const ChmFile> file);
  // The open window of a help file, or nullptr.
  static HelpWindow* Existing(const QString& path);
  ~HelpWindow() override;

  // Shows the object ("/index.html", optionally "#anchor"), and brings the window up.
  void ShowTopic(const std::string& object);
  // The object shown ("/index.html").
  QString CurrentTopic() const;

  QToolBar* Bar = nullptr;
  QAction* Back = nullptr;
  QAction* Forward = nullptr;
  QTabWidget* Tabs = nullptr;  // 目次, 索引, 検索
  QTreeWidget* Contents = nullptr;
  HelpIndexPane* Index = nullptr;
  HelpSearchPane* Search = nullptr;
  HelpBrowser* Browser = nullptr;

 private:
  explicit HelpWindow(const QString& key);
  void SetFile(std::shared_ptr<const ChmFile> file);
  void BuildBar();
  void ContentsClicked(QTreeWidgetItem* item);
  // Shows a page named as the file's sitemaps name it ("sub\\page.html#part").
  void ShowLocal(const QString& local);

  QString key_;
  std::shared_ptr<const ChmFile> file_;
};

// The URL of an object inside the shown file: "chm:///index.html#x".
QUrl ChmUrl(const std::string& object);

}  // namespace velmor::help
