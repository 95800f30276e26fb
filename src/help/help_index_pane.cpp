/*
 * Fills and drives the index tab: SetFile parses the file's index into keyword rows, Narrow hides
 * the rows that don't match the filter line, and ChooseKeyword either emits TopicChosen or lists
 * several pages to pick from. Each keyword row carries its pages and its folded name as item data,
 * so the later steps work from the rows and don't parse the index again. Whether the page list is
 * hidden is the state that decides what the show button takes. SetFile must have run before a
 * keyword can lead anywhere.
 */
#include "help/help_index_pane.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "help/help_search.h"
#include "help/help_text_decoding.h"
#include "help/help_texts.h"
#include "help/utf8_text.h"

namespace velmor::help {

namespace {

// On a keyword row this role holds a QStringList of all its pages; on a row of Topics it holds a
// single QString. Readers must use the form that belongs to the list.
constexpr int kLocalsRole = Qt::UserRole;
constexpr int kFoldedRole = Qt::UserRole + 1;

}  // namespace

HelpIndexPane::HelpIndexPane(QWidget* parent) : QWidget(parent) {
  auto* label = new QLabel(Text(kIndexFilterLabel), this);
  Filter = new QLineEdit(this);
  Filter->setObjectName(QStringLiteral("IndexFilter"));
  Filter->setPlaceholderText(Text(kIndexFilterPlaceholder));
  Filter->setClearButtonEnabled(true);
  label->setBuddy(Filter);
  // The tab, once chosen, takes what is typed.
  setFocusProxy(Filter);
  Keywords = new QListWidget(this);
  Keywords->setObjectName(QStringLiteral("IndexKeywords"));
  TopicsLabel = new QLabel(this);
  TopicsLabel->setWordWrap(true);
  Topics = new QListWidget(this);
  Topics->setObjectName(QStringLiteral("IndexTopics"));
  Show = new QPushButton(Text(kShowCaption), this);
  Show->setObjectName(QStringLiteral("IndexShow"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(label);
  layout->addWidget(Filter);
  layout->addWidget(Keywords, 2);
  layout->addWidget(TopicsLabel);
  layout->addWidget(Topics, 1);
  layout->addWidget(Show, 0, Qt::AlignRight);
  HideTopics();

  connect(Filter, &QLineEdit::textChanged, this, [this](const QString& typed) { Narrow(typed); });
  connect(Filter, &QLineEdit::returnPressed, this, [this] { ChooseKeyword(ShownKeyword()); });
  connect(Keywords, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ChooseKeyword(item); });
  connect(Keywords, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { ChooseKeyword(item); });
  const auto topicChosen = [this](QListWidgetItem* item) { emit TopicChosen(item->data(kLocalsRole).toString()); };
  connect(Topics, &QListWidget::itemClicked, this, topicChosen);
  connect(Topics, &QListWidget::itemActivated, this, topicChosen);
  // The button has no item of its own, so the visible page list takes precedence over the keyword
  // list.
  connect(Show, &QPushButton::clicked, this, [this] {
    // With the pages of a keyword listed, 表示 takes the one selected there.
    if (!Topics->isHidden() && Topics->currentItem() != nullptr)
      emit TopicChosen(Topics->currentItem()->data(kLocalsRole).toString());
    else
      ChooseKeyword(ShownKeyword());
  });
}

// `file` must not be null: it is dereferenced at once. The filter text survives a change of file
// and is applied to the new keywords at the end.
void HelpIndexPane::SetFile(std::shared_ptr<const ChmFile> file) {
  file_ = std::move(file);
  Keywords->clear();
  HideTopics();
  const auto bytes = file_->IndexBytes();
  if (!bytes) {
    Keywords->addItem(Text(kNoIndexText));
    // The notice is a row without flags, so it can't be selected. It has no pages either, so
    // ChooseKeyword would stop at its empty list.
    Keywords->item(0)->setFlags(Qt::NoItemFlags);
    Filter->setEnabled(false);
    Show->setEnabled(false);
    return;
  }
  Filter->setEnabled(true);
  Show->setEnabled(true);
  const std::uint32_t language = file_->System().languageId;
  // The view points into `bytes`, which must outlive the parsing below.
  const std::string_view html(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const QString charset = QString::fromStdString(HtmlCharset(html));
  const auto decode = [&](const std::string& text) {
    // Bytes become characters first and entities are resolved afterwards, because DecodeEntities
    // works on Unicode text.
    return DecodeEntities(DecodeHelpText(QByteArray::fromStdString(text), language, charset));
  };
  for (const SitemapEntry& entry : ParseSitemap(html)) {
    QStringList locals;
    for (const std::string& local : entry.locals)
      if (!local.empty()) locals << decode(local);
    const QString name = decode(entry.name);
    // A row without a name can't be found by typing, and one without a page has nothing to show,
    // so neither is added.
    if (name.isEmpty() || locals.isEmpty()) continue;
    auto* item = new QListWidgetItem(name, Keywords);
    item->setData(kLocalsRole, locals);
    // Folded once here, so that each keystroke costs one substring test per row.
    item->setData(kFoldedRole, SearchFolded(name));
  }
  Narrow(Filter->text());
}

void HelpIndexPane::Narrow(const QString& typed) {
  // Both sides are folded: typing "ＡＢＣ" gives "abc" and finds "Abc file". An empty line is
  // contained in every name and brings all the rows back.
  const QString wanted = SearchFolded(typed.trimmed());
  QListWidgetItem* first = nullptr;
  for (int row = 0; row < Keywords->count(); ++row) {
    QListWidgetItem* item = Keywords->item(row);
    const bool shown = item->data(kFoldedRole).toString().contains(wanted);
    item->setHidden(!shown);
    if (shown && first == nullptr) first = item;
  }
  // The first keyword left is the one Enter shows.
  Keywords->setCurrentItem(first);
  if (first != nullptr) Keywords->scrollToItem(first);
}

// Returns nullptr when the filter has hidden every row; ChooseKeyword accepts that and does
// nothing.
QListWidgetItem* HelpIndexPane::ShownKeyword() const {
  QListWidgetItem* current = Keywords->currentItem();
  if (current != nullptr && !current->isHidden()) return current;
  for (int row = 0; row < Keywords->count(); ++row)
    if (!Keywords->item(row)->isHidden()) return Keywords->item(row);
  return nullptr;
}

void HelpIndexPane::ChooseKeyword(QListWidgetItem* keyword) {
  // Comes first so that the pages of the keyword chosen before don't stay listed when this one has
  // a single page or none.
  HideTopics();
  if (keyword == nullptr || !file_) return;
  const QStringList locals = keyword->data(kLocalsRole).toStringList();
  if (locals.isEmpty()) return;
  if (locals.size() == 1) {
    emit TopicChosen(locals.front());
    return;
  }
  // Several pages: their titles, for the user to choose one.
  TopicsLabel->setText(Text(kChooseTopicText).arg(keyword->text()));
  for (const QString& local : locals) {
    // The title is read out of the page itself, at the cost of decoding each listed page. The
    // row's data keeps the local as written, including any anchor.
    auto* item = new QListWidgetItem(PageTitleOf(*file_, ChmFile::ObjectPath(local.toStdString())), Topics);
    item->setData(kLocalsRole, local);
  }
  Topics->setCurrentRow(0);
  TopicsLabel->show();
  Topics->show();
  // With the first row current and the focus here, Enter takes that page without another click.
  Topics->setFocus();
}

// Clearing deletes the rows, so no QListWidgetItem pointer from Topics may be used after this
// call.
void HelpIndexPane::HideTopics() {
  Topics->clear();
  Topics->hide();
  TopicsLabel->hide();
}

}  // namespace velmor::help
