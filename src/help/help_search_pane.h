#pragma once
// The viewer's search (検索): a line for the words, 検索 (or Enter) lists the titles of the
// pages that hold every word, a click or Enter on a title shows its page. The pages' text is
// read at the first search of each file.

#include <QString>
#include <QWidget>

#include <memory>

#include "help/chm_file.h"
#include "help/help_search.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmor::help {

class HelpSearchPane : public QWidget {
  Q_OBJECT

 public:
  explicit HelpSearchPane(QWidget* parent = nullptr);
  void SetFile(std::shared_ptr<const ChmFile> file);
  void RunSearch();
  // The search of the file shown, for the tests: whether its text was read.
  const HelpSearch* Search() const { return search_.get(); }

  QLineEdit* Query = nullptr;
  QPushButton* Go = nullptr;
  QLabel* Status = nullptr;
  QListWidget* Results = nullptr;

 signals:
  void TopicChosen(const QString& local);

 private:
  std::unique_ptr<HelpSearch> search_;
};

}  // namespace velmor::help
