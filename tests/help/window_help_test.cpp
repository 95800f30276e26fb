// The window's help item on the program's own help file: beside the real executable it opens in
// the viewer on its first page; a copy removed since the window was made gives HTML Help's
// description in an error box. F1 opens the topic of the part that has the focus.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>

#include "help/app_help.h"
#include "help/content/help_contexts.h"
#include "help/help_window.h"
#include "help/html_help_api.h"
#include "ui/frm_velmor_context_help.h"
#include "../ui/window_test_support.h"

namespace velmor::test {
namespace {

class WindowHelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy beside a program of the same name, for the cases that take the file away.
    helpFile_ = folder_ / "velmor.chm";
    std::filesystem::copy_file(VELMOR_CHM_PATH, helpFile_);
    help::TApplicationHelp::Instance().ExeNameOverride = Q(folder_ / "velmor");
  }
  void TearDown() override {
    help::TApplicationHelp::Instance().ExeNameOverride.clear();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<help::HelpWindow*>(widget)) widget->close();
    QApplication::processEvents();
  }
  TempDir folder_;
  std::filesystem::path helpFile_;
};

TEST_F(WindowHelpTest, TheContentsItemOpensTheHelpFileBesideTheProgram) {
  // The build's own layout: velmor.chm beside the velmor executable.
  const std::filesystem::path program = VELMOR_WINDOW_PATH;
  const std::filesystem::path beside = program.parent_path() / "velmor.chm";
  help::TApplicationHelp::Instance().ExeNameOverride = Q(program);
  auto window = MakeWindow();
  ASSERT_TRUE(window->mnuContents->isEnabled());
  BoxAnswerer boxes;
  window->mnuContents->trigger();
  EXPECT_TRUE(boxes.seen().empty());
  help::HelpWindow* help = help::HelpWindow::Existing(Q(beside));
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->windowTitle(), Q("ミルトナ ヘルプ"));
  EXPECT_EQ(help->CurrentTopic(), Q("/index.html"));
  EXPECT_EQ(help->Browser->documentTitle(), Q("はじめに"));
}

TEST_F(WindowHelpTest, AHelpFileRemovedAfterStartGivesAnErrorBox) {
  auto window = MakeWindow();
  ASSERT_TRUE(window->mnuContents->isEnabled());
  std::filesystem::remove(helpFile_);
  BoxAnswerer boxes;
  window->mnuContents->trigger();
  ASSERT_EQ(boxes.seen().size(), 1u);
  EXPECT_EQ(boxes.seen()[0].text, Q("ヘルプ ファイル \"%1\" が見つかりません。").arg(Q(helpFile_)));
  EXPECT_EQ(boxes.seen()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.seen()[0].caption, Q("ミルトナ"));
  EXPECT_EQ(help::HelpWindow::Existing(Q(helpFile_)), nullptr);
}

TEST_F(WindowHelpTest, NoHelpFileBesideTheProgramLeavesTheItemDisabled) {
  std::filesystem::remove(helpFile_);
  auto window = MakeWindow();
  EXPECT_FALSE(window->mnuContents->isEnabled());
}

// The window shown and active with an archive listed, so that the list and the pickers take the focus.
std::unique_ptr<ui::TfrmVelmor> ListedWindow(const std::filesystem::path& folder) {
  const std::filesystem::path zip = MakeNumberedZip(folder / "a.zip", 3);
  auto window = MakeWindow();
  window->OpenArchive(Q(zip));
  EXPECT_TRUE(WaitForScanEnd(*window));
  window->show();
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
  return window;
}

TEST_F(WindowHelpTest, F1OpensTheTopicOfThePartThatHasTheFocus) {
  auto window = ListedWindow(folder_.path());
  const struct {
    QWidget* focus;  // none: the focus nowhere in particular
    const char* topic;
  } cases[] = {
      {window->ListView1, "/list.html"},
      {window->DateTimePicker1, "/date_time.html"},
      {window->DateTimePicker2, "/date_time.html"},
      {nullptr, "/index.html"},
  };
  BoxAnswerer boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    if (c.focus != nullptr) {
      c.focus->setFocus();
      ASSERT_TRUE(c.focus->hasFocus());
    } else if (QWidget* focused = QApplication::focusWidget()) {
      focused->clearFocus();
    }
    QTest::keyClick(window.get(), Qt::Key_F1);
    help::HelpWindow* help = help::HelpWindow::Existing(Q(helpFile_));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentTopic(), Q(c.topic));
    // Back to the main window for the next key.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  EXPECT_TRUE(boxes.seen().empty());
}

TEST_F(WindowHelpTest, F1InAnOpenMenuOpensTheTopicOfItsItemAndClosesTheMenu) {
  auto window = ListedWindow(folder_.path());
  const struct {
    QMenu* menu;
    QAction* item;
    const char* topic;
  } cases[] = {
      {window->mnuFile, window->actOpen, "/open.html"},
      {window->mnuFile, window->actReload, "/open.html"},
      {window->mnuRefresh, window->actArcChange, "/change_archive.html"},
      {window->mnuHelp, window->mnuContents, "/help_viewer.html"},
      {window->mnuHelp, window->mnuAbout, "/version.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    ASSERT_TRUE(c.menu->actions().contains(c.item));
    c.menu->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c.menu));
    c.menu->setActiveAction(c.item);
    QTest::keyClick(c.menu, Qt::Key_F1);
    EXPECT_FALSE(c.menu->isVisible());
    help::HelpWindow* help = help::HelpWindow::Existing(Q(helpFile_));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->CurrentTopic(), Q(c.topic));
  }
}

TEST_F(WindowHelpTest, EveryPartWithATopicNamesOneTheHelpFileHas) {
  auto window = MakeWindow();
  // Tool buttons stand for their actions.
  const struct {
    const QObject* part;
    std::uint32_t context;
  } cases[] = {
      {window->ListView1, IDH_LIST},
      {window->ListView1->viewport(), IDH_LIST},
      {window->DateTimePicker1, IDH_DATE_TIME},
      {window->ToolBar1->widgetForAction(window->actOpen), IDH_OPEN},
      {window->ToolBar1->widgetForAction(window->actChange), IDH_CHANGE_ENTRIES},
      {window->ToolBar1->widgetForAction(window->actArcChange), IDH_CHANGE_ARCHIVE},
      {window->SelectAll1, IDH_LIST},
      {window->StatusBar1, 0},
      {window.get(), 0},
      {nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part ? c.part->objectName().toStdString() : std::string("none"));
    EXPECT_EQ(ui::HelpContextOf(c.part), c.context);
    // Each topic opens in the real file.
    if (c.context == 0) continue;
    EXPECT_NE(help::HtmlHelpA(0, helpFile_.string().c_str(), help::HH_HELP_CONTEXT, c.context), 0u);
  }
}

TEST_F(WindowHelpTest, F1WithoutAHelpFileDoesNothing) {
  std::filesystem::remove(helpFile_);
  auto window = ListedWindow(folder_.path());
  ASSERT_FALSE(window->mnuContents->isEnabled());
  BoxAnswerer boxes;
  window->ListView1->setFocus();
  QTest::keyClick(window.get(), Qt::Key_F1);
  window->mnuFile->popup(window->mapToGlobal(QPoint(10, 10)));
  window->mnuFile->setActiveAction(window->actOpen);
  QTest::keyClick(window->mnuFile, Qt::Key_F1);
  QApplication::processEvents();
  EXPECT_TRUE(boxes.seen().empty());
  EXPECT_EQ(help::HelpWindow::Existing(Q(helpFile_)), nullptr);
  EXPECT_TRUE(window->isVisible());
}

// Last: it runs the application's own loop to its end.
TEST_F(WindowHelpTest, AnOpenHelpWindowDoesNotKeepTheProgramRunningAfterTheWindowCloses) {
  auto window = MakeWindow();
  window->show();
  window->mnuContents->trigger();
  QPointer<help::HelpWindow> help = help::HelpWindow::Existing(Q(helpFile_));
  ASSERT_FALSE(help.isNull());
  ASSERT_TRUE(help->isVisible());
  // The program's own loop ends when its last window closes; a fallback ends it otherwise.
  bool fellBack = false;
  QTimer::singleShot(0, window.get(), [&] { window->close(); });
  QTimer fallback;
  fallback.setSingleShot(true);
  QObject::connect(&fallback, &QTimer::timeout, [&] {
    fellBack = true;
    QApplication::quit();
  });
  fallback.start(5000);
  QApplication::exec();
  EXPECT_FALSE(fellBack) << "the help window kept the program running";
}

}  // namespace
}  // namespace velmor::test
