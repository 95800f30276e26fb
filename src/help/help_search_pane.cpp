/*
 * Runs the search tab: Enter or the button calls RunSearch, which asks the current HelpSearch for
 * pages and lists their titles. Choosing a title emits TopicChosen with the object stored in the
 * row. SetFile replaces the HelpSearch and empties the old results.
 */
#include "help/help_search_pane.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "help/help_texts.h"
#include "help/utf8_text.h"

namespace velmor::help {

namespace {

constexpr int kObjectRole = Qt::UserRole;

}  // namespace

HelpSearchPane::HelpSearchPane(QWidget* parent) : QWidget(parent) {
  auto* label = new QLabel(Text(kSearchLabel), this);
  Query = new QLineEdit(this);
  Query->setObjectName(QStringLiteral("SearchQuery"));
  Query->setPlaceholderText(Text(kSearchPlaceholder));
  Query->setClearButtonEnabled(true);
  label->setBuddy(Query);
  setFocusProxy(Query);
  Go = new QPushButton(Text(kSearchCaption), this);
  Go->setObjectName(QStringLiteral("SearchGo"));
  Status = new QLabel(this);
  Status->setObjectName(QStringLiteral("SearchStatus"));
  Status->setWordWrap(true);
  Results = new QListWidget(this);
  Results->setObjectName(QStringLiteral("SearchResults"));
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(label, 0, 0, 1, 2);
  layout->addWidget(Query, 1, 0);
  layout->addWidget(Go, 1, 1);
  layout->addWidget(Status, 2, 0, 1, 2);
  layout->addWidget(Results, 3, 0, 1, 2);
  layout->setRowStretch(3, 1);

  connect(Query, &QLineEdit::returnPressed, this, [this] { RunSearch(); });
  connect(Go, &QPushButton::clicked, this, [this] { RunSearch(); });
  const auto chosen = [this](QListWidgetItem* item) { emit TopicChosen(item->data(kObjectRole).toString()); };
  connect(Results, &QListWidget::itemClicked, this, chosen);
  connect(Results, &QListWidget::itemActivated, this, chosen);
}

// The typed query stays in its line, but it isn't run against the new file until the user asks.
void HelpSearchPane::SetFile(std::shared_ptr<const ChmFile> file) {
  // A file opened anew is read anew at its first search.
  search_ = std::make_unique<HelpSearch>(std::move(file));
  Results->clear();
  Status->clear();
}

void HelpSearchPane::RunSearch() {
  Results->clear();
  // There is no search before the first SetFile. A blank query clears the status, so that it
  // doesn't read as a search without results.
  if (!search_ || Query->text().trimmed().isEmpty()) {
    Status->clear();
    return;
  }
  // The pointers belong to search_. The rows below copy title and object, so the list stays usable
  // after search_ has been replaced.
  const std::vector<const HelpPage*> found = search_->Find(Query->text());
  for (const HelpPage* page : found) {
    auto* item = new QListWidgetItem(page->title, Results);
    // This is the object's path without an anchor, so a result opens the page as a whole.
    item->setData(kObjectRole, QString::fromStdString(page->object));
  }
  Status->setText(found.empty() ? Text(kSearchNoneText) : Text(kSearchFoundText).arg(found.size()));
  if (!found.empty()) {
    Results->setCurrentRow(0);
    // The focus goes to the first result, ready for Enter. When nothing was found it is left where
    // it was, so a user who pressed Enter can go on typing.
    Results->setFocus();
  }
}

}  // namespace velmor::help
