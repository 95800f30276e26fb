#pragma once
// F1 in the window: the help topic of what has the focus (the list, the date or time picker, a
// tool button, the item under the cursor in an open menu), else the contents topic. Nothing
// happens when there is no help file, as the disabled help item says.

#include <cstdint>

class QObject;

namespace velmor::ui {

class TfrmVelmor;

// The help context of a part of the window (a widget, with its parents in turn, or an action);
// 0 when it has none.
std::uint32_t HelpContextOf(const QObject* part);
void InstallContextHelp(TfrmVelmor& form);

}  // namespace velmor::ui
