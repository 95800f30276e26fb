/*
 * Keeps the application's help settings in one shared object, where the active window's own help
 * file wins over the general one, and passes each help command to the handler first and the
 * platform hook second.
 */
#include "help/app_help.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace velmor::help {

TApplicationHelp& TApplicationHelp::Instance() {
  static TApplicationHelp instance;
  return instance;
}

QString TApplicationHelp::ExeName() const {
  return ExeNameOverride.isEmpty() ? QCoreApplication::applicationFilePath() : ExeNameOverride;
}

QString TApplicationHelp::CurrentHelpFile() const {
  if (const QWidget* form = QApplication::activeWindow()) {
    const QString own = form->property("HelpFile").toString();
    if (!own.isEmpty()) return own;
  }
  return HelpFile;
}

bool TApplicationHelp::HelpCommand(std::uint16_t Command, std::int32_t Data) {
  bool callHelp = true;
  bool result = false;
  // A copy: the handler may replace itself while it runs.
  if (const THelpEvent handler = OnHelp) result = handler(Command, Data, callHelp);
  // Without a handler callHelp keeps its true, so PlatformHelp still runs, yet the result stays
  // false.
  if (callHelp && PlatformHelp) PlatformHelp(Command, Data);
  return result;
}

}  // namespace velmor::help
