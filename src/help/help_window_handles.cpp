/*
 * Casts widget addresses to handles and resolves one by comparing it with live top-level widgets,
 * never dereferencing the number.
 */
#include "help/help_window_handles.h"

#include <QApplication>
#include <QWidget>

namespace velmor::help {

HWND HandleOf(const QWidget* widget) { return reinterpret_cast<HWND>(widget); }

QWidget* WidgetOf(HWND handle) {
  if (handle == 0) return nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (HandleOf(widget) == handle) return widget;
  return nullptr;
}

}  // namespace velmor::help
