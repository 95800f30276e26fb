// The viewer on the program's own help file, the velmor.chm the build puts beside the window:
// its default topic, every topic and pop-up number of help_contexts.h, and the help hook's
// fall-back from a context pop-up to the text pop-up.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

#include "help/app_help.h"
#include "help/content/help_contexts.h"
#include "help/help_index_pane.h"
#include "help/help_popup.h"
#include "help/help_search_pane.h"
#include "help/help_window.h"
#include "help/help_window_handles.h"
#include "help/html_help_api.h"
#include "help/html_help_hook.h"
#include "../ui/window_test_support.h"

namespace velmor::help {
namespace {

using test::Q;

// The tests open the built help file through HtmlHelpA, turn the handle it returns into the
// window, and compare what the window, its panes or the pop-up show with what is expected. Much of
// that expectation is read afresh from the help sources in kContent, so a change to the contents,
// the pop-up texts or the pages needs no change here; topic numbers, page titles and index
// keywords are written out. Windows and pop-ups outlive the calls that open them, so the fixture
// closes them after each test.
const std::filesystem::path kHelpFile = VELMOR_CHM_PATH;
const std::filesystem::path kContent = VELMOR_HELP_CONTENT;

// A file that cannot be opened fails the test but does not stop it; the caller then works on an
// empty text.
QString ReadUtf8(const std::filesystem::path& path) {
  QFile file(Q(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return QString::fromUtf8(file.readAll());
}

// The pop-up texts of the source cshelp.txt by number: each ".topic N" line starts one.
QMap<unsigned, QString> SourcePopups() {
  QMap<unsigned, QString> popups;
  // The split takes the marker away, so a part begins with its number: ".topic 7", a line break
  // and "Text" give the part "7", line break, "Text", stored as 7 and "Text".
  const QStringList parts =
      ReadUtf8(kContent / "cshelp.txt").split(QRegularExpression(Q("^\\.topic "), QRegularExpression::MultilineOption));
  for (const QString& part : parts) {
    const qsizetype newline = part.indexOf(QLatin1Char('\n'));
    bool number = false;
    const unsigned id = part.left(newline).trimmed().toUInt(&number);
    // Whatever stands before the first marker has no number on its first line and is passed over.
    if (number) popups.insert(id, part.mid(newline + 1).trimmed());
  }
  return popups;
}

// The names of the top-level entries of the source table of contents.
QStringList SourceTopLevelEntries() {
  QStringList names;
  int depth = 0;
  // Matches either a list tag, with the slash of a closing one in group 1, or an entry's name in
  // group 2. The rest of the file is skipped.
  static const QRegularExpression token(Q("<(/?)UL>|<param name=\"Name\" value=\"([^\"]*)\">"),
                                        QRegularExpression::CaseInsensitiveOption);
  for (auto it = token.globalMatch(ReadUtf8(kContent / "velmor.hhc")); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    if (match.capturedLength(2) > 0) {
      // Depth 1 is inside the outermost list only. For a list holding A, a nested list with B,
      // then C, the depth runs 1, 2, 1 and the names kept are A and C.
      if (depth == 1) names << match.captured(2);
    } else {
      depth += match.captured(1).isEmpty() ? 1 : -1;
    }
  }
  return names;
}

class RealHelpFileTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a missing help file is reported once
  // and by its path.
  void SetUp() override { ASSERT_TRUE(std::filesystem::is_regular_file(kHelpFile)) << kHelpFile; }
  void TearDown() override {
    if (HelpPopup* popup = HelpPopup::Current()) popup->close();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<HelpWindow*>(widget)) widget->close();
    QApplication::processEvents();
  }
  // Null when the handle belongs to no help window, so callers check the result before using it.
  static HelpWindow* Shown(HWND handle) { return qobject_cast<HelpWindow*>(WidgetOf(handle)); }

  const std::string file_ = kHelpFile.string();
};

TEST_F(RealHelpFileTest, TheDefaultTopicIsShownWithItsPictureAndTheWholeContents) {
  HelpWindow* window = Shown(HtmlHelpA(0, file_.c_str(), HH_DISPLAY_TOPIC, 0));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), Q("ミルトナ ヘルプ"));
  EXPECT_EQ(window->CurrentTopic(), Q("/index.html"));
  EXPECT_EQ(window->Browser->documentTitle(), Q("はじめに"));
  EXPECT_TRUE(window->Browser->LoadedObjects().contains(Q("/window.png")))
      << window->Browser->LoadedObjects().join(' ').toStdString();
  // Asks the document itself for the picture under its full chm: address; an invalid result would
  // mean the page shows a gap although the file was read.
  const QVariant image =
      window->Browser->document()->resource(QTextDocument::ImageResource, QUrl(Q("chm:///window.png")));
  ASSERT_TRUE(image.isValid());
  QStringList shown;
  for (int i = 0; i < window->Contents->topLevelItemCount(); ++i) shown << window->Contents->topLevelItem(i)->text(0);
  const QStringList expected = SourceTopLevelEntries();
  // Keeps the comparison below from passing on two empty lists, should the pattern stop matching
  // the source.
  ASSERT_GE(expected.size(), 2);
  EXPECT_EQ(shown, expected);
}

TEST_F(RealHelpFileTest, EachTopicNumberOpensItsPage) {
  struct Case {
    unsigned context;
    const char* page;
    const char* title;
  };
  const Case cases[] = {
      {IDH_OVERVIEW, "/index.html", "はじめに"},
      {IDH_OPEN, "/open.html", "書庫を開く"},
      {IDH_LIST, "/list.html", "一覧"},
      {IDH_CHANGE_ENTRIES, "/change_entries.html", "書庫内ファイルの日時を変更"},
      {IDH_CHANGE_ARCHIVE, "/change_archive.html", "書庫ファイルの日時を変更"},
      {IDH_REWRITTEN_FIELDS, "/fields.html", "書き換える内容"},
      {IDH_LIMITS, "/limits.html", "制限"},
      {IDH_COMMAND_LINE, "/command_line.html", "コマンドライン"},
      {IDH_MESSAGES, "/messages.html", "メッセージ一覧"},
      {IDH_VERSION, "/version.html", "バージョン情報"},
      {IDH_DATE_TIME, "/date_time.html", "日付と時刻の欄"},
      {IDH_HELP_VIEWER, "/help_viewer.html", "ヘルプの使い方"},
  };
  // The viewer is not closed between cases, so each number after the first must also lead away
  // from the page before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    HelpWindow* window = Shown(HtmlHelpA(0, file_.c_str(), HH_HELP_CONTEXT, c.context));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->CurrentTopic(), Q(c.page));
    EXPECT_EQ(window->Browser->documentTitle(), Q(c.title));
  }
}

TEST_F(RealHelpFileTest, EachPopupNumberGivesItsJapaneseText) {
  const QMap<unsigned, QString> source = SourcePopups();
  const std::string popupFile = file_ + "::/cshelp.txt";
  const unsigned numbers[] = {IDH_POPUP_DATE_PICKER, IDH_POPUP_TIME_PICKER, IDH_POPUP_LIST,       IDH_POPUP_OPEN,
                              IDH_POPUP_SELECT_ALL,  IDH_POPUP_CHANGE,      IDH_POPUP_ARC_CHANGE, IDH_POPUP_EXIT};
  // With the contains check in the loop this makes the two sets equal: a pop-up added to
  // cshelp.txt but not listed here fails the test.
  ASSERT_EQ(static_cast<std::size_t>(source.size()), std::size(numbers));
  for (unsigned number : numbers) {
    SCOPED_TRACE(number);
    ASSERT_TRUE(source.contains(number));
    HH_POPUP record;
    record.idString = number;
    record.pt = {40, 60};
    // The record is passed as an address in an integer, and the fields not set above keep the
    // defaults HH_POPUP gives them.
    ASSERT_NE(HtmlHelpA(0, popupFile.c_str(), HH_DISPLAY_TEXT_POPUP, reinterpret_cast<std::uintptr_t>(&record)), 0u);
    HelpPopup* popup = HelpPopup::Current();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->text(), source.value(number));
  }
}

// A pop-up number is no topic: the hook's context pop-up falls back to the text pop-up, at
// the position set before, without an error box.
TEST_F(RealHelpFileTest, TheHooksContextPopupOfAPopupNumberShowsTheTextAtTheSetPosition) {
  TApplicationHelp& application = TApplicationHelp::Instance();
  // The hook puts .chm in place of the program name's extension, so a program called "velmor" in
  // the help file's folder leads it to the built file.
  application.ExeNameOverride = Q(kHelpFile.parent_path() / "velmor");
  // Its HtmlHelp function is left as it is, so unlike in the hook's own tests the calls reach the
  // real viewer.
  THTMLHelp hook(nullptr);
  test::BoxAnswerer boxes;
  bool callHelp = true;
  // The low half is x and the high half y, so the pop-up is expected at 80,120. The position has
  // to be set first, since the next command uses the one stored.
  hook.HelpHook(HELP_SETPOPUP_POS, (120 << 16) | 80, callHelp);
  hook.HelpHook(HELP_CONTEXTPOPUP, IDH_POPUP_LIST, callHelp);
  // Cleared before the checks, because a failed ASSERT leaves the test at once and the name would
  // stay set for later tests.
  application.ExeNameOverride.clear();
  EXPECT_FALSE(callHelp);
  EXPECT_TRUE(boxes.seen().empty());
  HelpPopup* popup = HelpPopup::Current();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->text(), SourcePopups().value(IDH_POPUP_LIST));
  EXPECT_EQ(popup->pos(), QPoint(80, 120));
}

// The index filter hides the rows that do not match and leaves them in the list, so count() alone
// would not tell what is shown.
QStringList Rows(const QListWidget* list) {
  QStringList rows;
  for (int row = 0; row < list->count(); ++row)
    if (!list->item(row)->isHidden()) rows << list->item(row)->text();
  return rows;
}

TEST_F(RealHelpFileTest, TheIndexLeadsToTheJapanesePagesAndAKeywordOfSeveralLetsOneChoose) {
  HelpWindow* window = Shown(HtmlHelpA(0, file_.c_str(), HH_DISPLAY_TOPIC, 0));
  ASSERT_NE(window, nullptr);
  HelpIndexPane* index = window->Index;
  // The full-width letter and digit have to match the half-width "F1" in the keyword.
  index->Filter->setText(Q("ｆ１"));
  EXPECT_EQ(Rows(index->Keywords), QStringList{Q("F1 キー")});
  QTest::keyClick(index->Filter, Qt::Key_Return);
  EXPECT_EQ(window->CurrentTopic(), Q("/help_viewer.html"));
  index->Filter->setText(Q("日時"));
  EXPECT_TRUE(Rows(index->Keywords).contains(Q("MS-DOS 形式の日時")));
  // Other keywords contain the same word, such as the one checked above, so the exact text is
  // needed to pick this one.
  const auto found = index->Keywords->findItems(Q("日時"), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  index->ChooseKeyword(found.front());
  EXPECT_EQ(Rows(index->Topics),
            (QStringList{Q("書庫内ファイルの日時を変更"), Q("書庫ファイルの日時を変更"), Q("日付と時刻の欄")}));
  // Still the page reached through the first keyword: choosing one with several pages only lists
  // their titles.
  EXPECT_EQ(window->CurrentTopic(), Q("/help_viewer.html"));
}

TEST_F(RealHelpFileTest, SearchFindsThePagesWhoseSourceHoldsEveryWord) {
  // The witness: the source pages, their tags taken out by a pattern, compared without case.
  static const QRegularExpression tag(Q("<[^>]*>"));
  // Gives the name under which the results list is expected to show a page.
  static const QRegularExpression title(Q("<title>([^<]*)</title>"));
  const QStringList pages = QDir(Q(kContent)).entryList({Q("*.html")}, QDir::Files, QDir::Name);
  ASSERT_GE(pages.size(), 10);
  HelpWindow* window = Shown(HtmlHelpA(0, file_.c_str(), HH_DISPLAY_TOPIC, 0));
  ASSERT_NE(window, nullptr);
  HelpSearchPane* search = window->Search;
  for (const char* query : {"ZIP64", "書庫 日時", "索引 検索", "velmor-cli", "ミルトナ"}) {
    SCOPED_TRACE(query);
    const QStringList words = Q(query).split(QLatin1Char(' '));
    QStringList expected;
    for (const QString& page : pages) {
      const QString html = ReadUtf8(kContent / page.toStdString());
      // Works on a copy, since remove() changes the string in place and the title is still to be
      // found by its tags. The title's own text stays in, so its words count too.
      const QString text = QString(html).remove(tag);
      if (std::all_of(words.begin(), words.end(),
                      [&](const QString& w) { return text.contains(w, Qt::CaseInsensitive); }))
        expected << title.match(html).captured(1);
    }
    // Every query must have a page to find; otherwise a search that finds nothing would pass.
    ASSERT_FALSE(expected.isEmpty());
    search->Query->setText(Q(query));
    search->RunSearch();
    QStringList shown = Rows(search->Results);
    // Both lists are sorted because only the set of pages is compared, not the order the search
    // lists them in.
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected);
  }
}

}  // namespace
}  // namespace velmor::help
