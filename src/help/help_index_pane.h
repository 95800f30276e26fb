#pragma once
// The viewer's index (索引): the keywords of the help file's .hhk in its own order, a line that
// narrows them as the user types (without case, Japanese keywords alike), and, for a keyword
// with several pages, the list of those pages to choose from. A keyword with one page shows it
// at once.

#include <QString>
#include <QWidget>

#include <memory>

#include "help/chm_file.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace velmor::help {

class HelpIndexPane : public QWidget {
  Q_OBJECT

 public:
  explicit HelpIndexPane(QWidget* parent = nullptr);
  void SetFile(std::shared_ptr<const ChmFile> file);

  // Shows the keyword's page, or lists its pages when it has several.
  void ChooseKeyword(QListWidgetItem* keyword);
  // The keyword Enter or 表示 takes: the selected one when it is shown, else the first shown.
  QListWidgetItem* ShownKeyword() const;

  QLineEdit* Filter = nullptr;
  QListWidget* Keywords = nullptr;
  QPushButton* Show = nullptr;
  QLabel* TopicsLabel = nullptr;
  QListWidget* Topics = nullptr;  // the pages of the keyword last chosen, when it has several

 signals:
  // An object of the file with its anchor: "/second.html#part".
  void TopicChosen(const QString& local);

 private:
  void Narrow(const QString& typed);
  void HideTopics();

  std::shared_ptr<const ChmFile> file_;
};

}  // namespace velmor::help
