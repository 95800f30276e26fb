// The window's help item on the program's own help file: beside the real executable it opens in
// the viewer on its first page; a copy removed since the window was made gives HTML Help's
// description in an error box.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "help/app_help.h"
#include "help/help_window.h"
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
