/*
 * Every box goes through one helper, which blocks until the user answers and returns the button
 * chosen; the public functions differ in icon, buttons and what they do with the answer.
 */
#include "ui/message_boxes.h"

#include <QMessageBox>

#include "ui/window_texts.h"

namespace velmor::ui {

namespace {

QMessageBox::StandardButton Show(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                 QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, QString::fromUtf8(kApplicationTitle), text, buttons, parent);
  box.setDefaultButton(QMessageBox::Ok);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void ShowWarning(QWidget* parent, const QString& text) { Show(parent, QMessageBox::Warning, text, QMessageBox::Ok); }

void ShowInformation(QWidget* parent, const QString& text) {
  Show(parent, QMessageBox::Information, text, QMessageBox::Ok);
}

bool ConfirmWithOkCancel(QWidget* parent, const QString& text) {
  // Escape or closing the box counts as Cancel, so it gives false.
  return Show(parent, QMessageBox::Information, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

}  // namespace velmor::ui
