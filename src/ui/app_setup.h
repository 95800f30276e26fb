#pragma once
// What the program sets up before its window: icon theme, Japanese button texts, a font that
// shows Japanese well, and its own icon.

class QApplication;

namespace velmor::ui {

// Call once, after the QApplication is made and before the window.
void SetUpApplication(QApplication& application);

}  // namespace velmor::ui
