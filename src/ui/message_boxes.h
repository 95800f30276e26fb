#pragma once
// The window's modal boxes: a warning or a notice with OK, and a question with OK and Cancel.
// The buttons' words come from Qt's own Japanese translation (app_setup.h).

#include <QString>

class QWidget;

namespace velmor::ui {

void ShowWarning(QWidget* parent, const QString& text);
void ShowInformation(QWidget* parent, const QString& text);
// True only when the user chose OK.
bool ConfirmWithOkCancel(QWidget* parent, const QString& text);

}  // namespace velmor::ui
