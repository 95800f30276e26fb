// The window's help: the help component that serves the application's help requests, and the
// contents item that asks for the help file's contents, and F1 on the part that has the focus.

#include <QAction>

#include "help/app_help.h"
#include "help/html_help_api.h"
#include "help/html_help_hook.h"
#include "ui/frm_velmor.h"
#include "ui/frm_velmor_context_help.h"
#include "ui/window_texts.h"

namespace velmor::ui {

void TfrmVelmor::BuildHelp() {
  help::TApplicationHelp::Instance().Title = QString::fromUtf8(kApplicationTitle);
  HTMLHelp1 = new help::THTMLHelp(this);
  HTMLHelp1->setObjectName(QStringLiteral("HTMLHelp1"));
  connect(mnuContents, &QAction::triggered, this, [this] { mnuContentsClick(); });
  InstallContextHelp(*this);
}

void TfrmVelmor::mnuContentsClick() { help::TApplicationHelp::Instance().HelpCommand(help::HELP_CONTENTS, 0); }

}  // namespace velmor::ui
