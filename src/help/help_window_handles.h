#pragma once
// Window handles of the help interface: a widget's handle is its address as a number, taken
// back only while such a top-level widget exists, so a stale handle names no window.

#include "help/html_help_api.h"

class QWidget;

namespace velmor::help {

HWND HandleOf(const QWidget* widget);
// The top-level widget with that handle, or nullptr (0 is the desktop window).
QWidget* WidgetOf(HWND handle);

}  // namespace velmor::help
