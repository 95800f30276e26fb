// velmor: the program's window.

#include <QApplication>

#include "ui/app_setup.h"
#include "ui/frm_velmor.h"

namespace velmor::ui {

// The program: the window, given the command line, until it closes.
int Velmor(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("velmor"));
  SetUpApplication(application);
  TfrmVelmor frmVelmor(QApplication::arguments());
  frmVelmor.show();
  return QApplication::exec();
}

}  // namespace velmor::ui

int main(int argc, char** argv) { return velmor::ui::Velmor(argc, argv); }
