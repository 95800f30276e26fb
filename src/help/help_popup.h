#pragma once
// The text pop-up of HH_DISPLAY_TEXT_POPUP: a small framed text at a screen position that
// closes on a click, a key or when it loses the focus. One at a time: a new one closes the last.

#include <QLabel>
#include <QPointer>

#include "help/html_help_api.h"

namespace velmor::help {

class HelpPopup : public QLabel {
  Q_OBJECT

 public:
  // Shows `text` as the record asks (position, colours, margins; -1 for the defaults).
  static HelpPopup* Show(QWidget* owner, const QString& text, const HH_POPUP& record);
  // The pop-up showing now, or nullptr.
  static HelpPopup* Current();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  explicit HelpPopup(QWidget* owner);
};

}  // namespace velmor::help
