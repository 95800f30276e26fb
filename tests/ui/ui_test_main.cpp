// The tests' program: one QApplication, set up as the window's program sets it up.

#include <gtest/gtest.h>

#include <QApplication>

#include "ui/app_setup.h"

int main(int argc, char** argv) {
  // Headless unless told otherwise, also when ctest only asks for the list of tests.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  velmor::ui::SetUpApplication(application);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
