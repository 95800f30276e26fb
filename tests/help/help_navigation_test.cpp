// What a reader of the viewer reaches for, on the fixture help file: 戻る and 進む over the pages
// shown however they came, the index narrowed as one types, and the full-text search.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "help/chm_file.h"
#include "help/help_index_pane.h"
#include "help/help_search.h"
#include "help/help_search_pane.h"
#include "help/help_window.h"
#include "help/help_window_handles.h"
#include "help/html_help_api.h"
#include "help_fixture.h"
#include "../ui/window_test_support.h"

namespace velmor::help {
namespace {

using test::Q;

// The texts of the rows a list shows.
QStringList ShownRows(const QListWidget* list) {
  QStringList rows;
  for (int row = 0; row < list->count(); ++row)
    if (!list->item(row)->isHidden()) rows << list->item(row)->text();
  return rows;
}

QListWidgetItem* Row(const QListWidget* list, const char* text) {
  const auto found = list->findItems(Q(text), Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.front();
}

void Click(QListWidget* list, QListWidgetItem* item) {
  ASSERT_NE(item, nullptr);
  list->scrollToItem(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Typed as a user types: ASCII from the keyboard, anything else as an input method commits it.
void Type(QLineEdit* line, const QString& text) {
  line->clear();
  line->setFocus();
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(line, c.toLatin1());
      continue;
    }
    QInputMethodEvent committed;
    committed.setCommitString(QString(c));
    QApplication::sendEvent(line, &committed);
  }
  ASSERT_EQ(line->text(), text);
}

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VELMOR_REQUIRE_TOOL("chmcmd");
    file_ = test::CompileFixtureHelp(folder_).string();
  }
  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<HelpWindow*>(widget)) widget->close();
    QApplication::processEvents();
  }
  // The fixture's window on its default topic, active so that its shortcuts work.
  HelpWindow* Open() {
    auto* window = qobject_cast<HelpWindow*>(WidgetOf(HtmlHelpA(0, file_.c_str(), HH_DISPLAY_TOPIC, 0)));
    EXPECT_NE(window, nullptr);
    if (window == nullptr) return nullptr;
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    return window;
  }

  test::TempDir folder_;
  std::string file_;
};

TEST_F(NavigationTest, BackAndForwardWalkThePagesShownThroughTheContentsAndLinks) {
  HelpWindow* window = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Back->text(), Q("戻る"));
  EXPECT_EQ(window->Forward->text(), Q("進む"));
  // One page shown: nowhere to go.
  EXPECT_FALSE(window->Back->isEnabled());
  EXPECT_FALSE(window->Forward->isEnabled());

  QTreeWidgetItem* index = window->Contents->topLevelItem(0);
  QTreeWidgetItem* second = index->child(0);
  emit window->Contents->itemClicked(second, 0);
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));
  EXPECT_TRUE(window->Back->isEnabled());
  EXPECT_FALSE(window->Forward->isEnabled());
  emit window->Contents->itemClicked(index, 0);
  ASSERT_EQ(window->CurrentTopic(), Q("/index.html"));
  // The page's link, followed from the keyboard: Tab to it, Enter.
  window->Browser->setFocus();
  QTest::keyClick(window->Browser, Qt::Key_Tab);
  QTest::keyClick(window->Browser, Qt::Key_Return);
  ASSERT_EQ(window->CurrentTopic(), Q("/second.html"));
  EXPECT_EQ(window->Browser->source().fragment(), Q("part"));

  // Shown: index, second, index, second#part. Each key goes one page.
  struct Step {
    Qt::Key key;
    const char* topic;
    bool back, forward;
  };
  const Step steps[] = {
      {Qt::Key_Left, "/index.html", true, true},    {Qt::Key_Left, "/second.html", true, true},
      {Qt::Key_Left, "/index.html", false, true},   {Qt::Key_Left, "/index.html", false, true},
      {Qt::Key_Right, "/second.html", true, true},  {Qt::Key_Right, "/index.html", true, true},
      {Qt::Key_Right, "/second.html", true, false}, {Qt::Key_Right, "/second.html", true, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.key == Qt::Key_Left ? "Alt+Left to " : "Alt+Right to ") + step.topic);
    QTest::keyClick(window->Browser, step.key, Qt::AltModifier);
    EXPECT_EQ(window->CurrentTopic(), Q(step.topic));
    EXPECT_EQ(window->Back->isEnabled(), step.back);
    EXPECT_EQ(window->Forward->isEnabled(), step.forward);
  }
  // The buttons do the same; a page chosen after going back drops the pages ahead.
  window->Back->trigger();
  window->Back->trigger();
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));
  window->Forward->trigger();
  EXPECT_EQ(window->CurrentTopic(), Q("/index.html"));
  emit window->Contents->itemClicked(second, 0);
  EXPECT_FALSE(window->Forward->isEnabled());
  window->Back->trigger();
  EXPECT_EQ(window->CurrentTopic(), Q("/index.html"));
}

TEST_F(NavigationTest, TheIndexNarrowsAsOneTypesAndShowsTheKeywordsPage) {
  HelpWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Tabs->count(), 3);
  EXPECT_EQ(window->Tabs->tabText(0), Q("目次"));
  EXPECT_EQ(window->Tabs->tabText(1), Q("索引"));
  EXPECT_EQ(window->Tabs->tabText(2), Q("検索"));
  window->Tabs->setCurrentWidget(window->Index);
  HelpIndexPane* index = window->Index;
  // The tab chosen, typing goes to its line.
  EXPECT_TRUE(index->Filter->hasFocus());
  // The keywords in the file's order, decoded from Shift-JIS by the file's language.
  const QStringList all = {Q("Picture"), Q("Second page"), Q("頁"), Q("日本語")};
  EXPECT_EQ(ShownRows(index->Keywords), all);

  const struct {
    const char* typed;
    QStringList shown;
  } cases[] = {
      {"sec", {Q("Second page")}},
      {"PAGE", {Q("Second page")}},
      {"e", {Q("Picture"), Q("Second page")}},
      {"ｐＩｃ", {Q("Picture")}},  // full-width letters stand for the half-width ones
      {"日本", {Q("日本語")}},
      {"頁", {Q("頁")}},
      {"none", {}},
      {"", all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(index->Filter, Q(c.typed));
    EXPECT_EQ(ShownRows(index->Keywords), c.shown);
  }

  // Enter shows the first keyword left: one page, shown at its anchor.
  Type(index->Filter, Q("sec"));
  QTest::keyClick(index->Filter, Qt::Key_Return);
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));
  EXPECT_EQ(window->Browser->source().fragment(), Q("part"));
  EXPECT_TRUE(index->Topics->isHidden());
  // Nothing left: Enter shows nothing.
  Type(index->Filter, Q("none"));
  QTest::keyClick(index->Filter, Qt::Key_Return);
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));

  // A click on a keyword shows its page.
  index->Filter->clear();
  Click(index->Keywords, Row(index->Keywords, "Picture"));
  EXPECT_EQ(window->CurrentTopic(), Q("/index.html"));
  EXPECT_TRUE(window->Back->isEnabled());

  // A keyword of two pages lists their titles and shows neither until one is chosen.
  Type(index->Filter, Q("頁"));
  QTest::keyClick(index->Filter, Qt::Key_Return);
  EXPECT_EQ(window->CurrentTopic(), Q("/index.html"));
  ASSERT_FALSE(index->Topics->isHidden());
  EXPECT_EQ(ShownRows(index->Topics), (QStringList{Q("Index"), Q("Second")}));
  EXPECT_TRUE(index->TopicsLabel->text().contains(Q("頁")));
  Click(index->Topics, Row(index->Topics, "Second"));
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));
  // 表示 takes the page selected in that list.
  index->Topics->setCurrentRow(0);
  index->Show->click();
  EXPECT_EQ(window->CurrentTopic(), Q("/index.html"));
  // Another keyword puts the list away.
  Click(index->Keywords, Row(index->Keywords, "頁"));
  EXPECT_FALSE(index->Topics->isHidden());
  index->Filter->clear();
  Click(index->Keywords, Row(index->Keywords, "日本語"));
  EXPECT_TRUE(index->Topics->isHidden());
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));
}

TEST(HelpIndexFile, FoundWhereverTheFileKeepsItAndMissedQuietly) {
  VELMOR_REQUIRE_TOOL("chmcmd");
  const struct {
    test::FixtureIndex index;
    const char* named;
    int keywords;
  } cases[] = {
      {test::FixtureIndex::kNamed, "keys.hhk", 4},
      {test::FixtureIndex::kUnnamed, "", 4},
      {test::FixtureIndex::kNone, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.index));
    test::TempDir folder;
    const std::string path = test::CompileFixtureHelp(folder, c.index).string();
    auto opened = ChmFile::Open(path);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened.value()->System().indexFile, c.named);
    EXPECT_EQ(opened.value()->IndexBytes().has_value(), c.keywords > 0);
    HelpIndexPane pane;
    pane.SetFile(std::shared_ptr<const ChmFile>(std::move(opened.value())));
    if (c.keywords > 0) {
      EXPECT_EQ(pane.Keywords->count(), c.keywords);
      EXPECT_TRUE(pane.Filter->isEnabled());
    } else {
      // Said so, and nothing to type in or choose.
      ASSERT_EQ(pane.Keywords->count(), 1);
      EXPECT_EQ(pane.Keywords->item(0)->text(), Q("このヘルプ ファイルには索引がありません。"));
      EXPECT_EQ(pane.Keywords->item(0)->flags(), Qt::NoItemFlags);
      EXPECT_FALSE(pane.Filter->isEnabled());
      pane.ChooseKeyword(pane.Keywords->item(0));
      EXPECT_TRUE(pane.Topics->isHidden());
    }
  }
}

TEST_F(NavigationTest, SearchListsThePagesThatHoldEveryWordAndShowsTheOneClicked) {
  HelpWindow* window = Open();
  ASSERT_NE(window, nullptr);
  window->Tabs->setCurrentWidget(window->Search);
  HelpSearchPane* search = window->Search;
  EXPECT_TRUE(search->Query->hasFocus());
  ASSERT_NE(search->Search(), nullptr);
  // Nothing read before the first search.
  EXPECT_FALSE(search->Search()->Built());

  const struct {
    const char* typed;
    QStringList titles;
  } cases[] = {
      {"fixture", {Q("Index")}},
      {"FIXTURE second", {Q("Index")}},       // every word, in any case
      {"second", {Q("Index"), Q("Second")}},  // a title is searched too
      {"日本語 本文", {Q("Second")}},         // the Shift-JIS page, decoded
      {"日本語　本文", {Q("Second")}},        // parted by a full-width space
      {"ＦＩＸＴＵＲＥ", {Q("Index")}},
      {"日本語 fixture", {}},
      {"pic.png", {}},  // what tags and attributes hold is no text
      {"h1", {}},
      {"part", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(search->Query, Q(c.typed));
    QTest::keyClick(search->Query, Qt::Key_Return);
    EXPECT_EQ(ShownRows(search->Results), c.titles);
    EXPECT_EQ(search->Status->text(), c.titles.isEmpty() ? Q("見つかりませんでした。")
                                                         : Q("%1 件のトピックが見つかりました。").arg(c.titles.size()));
  }
  EXPECT_TRUE(search->Search()->Built());
  // No words: no search, no verdict.
  search->Query->setText(Q("  "));
  search->Go->click();
  EXPECT_EQ(search->Results->count(), 0);
  EXPECT_EQ(search->Status->text(), QString());

  Type(search->Query, Q("second"));
  search->Go->click();
  Click(search->Results, Row(search->Results, "Second"));
  EXPECT_EQ(window->CurrentTopic(), Q("/second.html"));
  EXPECT_TRUE(window->Back->isEnabled());
  window->Back->trigger();
  EXPECT_EQ(window->CurrentTopic(), Q("/index.html"));

  // The file opened anew is read anew at its next search.
  ASSERT_EQ(WidgetOf(HtmlHelpA(0, file_.c_str(), HH_DISPLAY_TOPIC, 0)), window);
  EXPECT_FALSE(search->Search()->Built());
  EXPECT_EQ(search->Results->count(), 0);
}

TEST(HelpPageText, WhatAReaderSeesOfAPage) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<p>書庫<b>ファイル</b>の</p><p>日時</p>", "書庫ファイルの 日時"},  // inline tags part no word
      {"<title>T</title><body>a<br>b<li>c</body>", "T a b c"},
      {"<script>var p = '<p>hidden</p>';</script>shown", "shown"},
      {"<STYLE type=\"text/css\">p { x: 1 }</STYLE>shown", "shown"},
      {"a<!-- <p>comment</p> -->b", "ab"},
      {"A &amp; B&nbsp;C &#x65E5;", "A & B C 日"},
      {"<img src=\"pic.png\" alt=\"alt\">  spaced \n out ", "spaced out"},
      {"cut <b", "cut"},
      {"cut <!-- never closed", "cut"},
  };
  for (const auto& c : cases) EXPECT_EQ(PageText(Q(c.html)), Q(c.text)) << c.html;
  EXPECT_EQ(PageTitle(Q("<html><HEAD><Title lang=ja>\n 題 &amp; 名 </TITLE></HEAD>")), Q("題 & 名"));
  EXPECT_EQ(PageTitle(Q("<html><body>no title</body>")), QString());
  EXPECT_EQ(SearchFolded(Q("ＡＢＣ Ｄef ｶﾅ")), Q("abc def カナ"));
}

}  // namespace
}  // namespace velmor::help
