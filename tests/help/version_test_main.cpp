// The help tests' program: one QApplication with the icon theme set up as the window's program
// does it.

#include <gtest/gtest.h>

#include <QApplication>

#include "shell/file_type_icons.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  velmor::shell::AddSystemIconFolders();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
