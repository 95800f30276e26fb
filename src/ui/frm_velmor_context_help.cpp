#include "ui/frm_velmor_context_help.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

#include <string_view>

#include "help/app_help.h"
#include "help/content/help_contexts.h"
#include "help/html_help_api.h"
#include "ui/frm_velmor.h"

namespace velmor::ui {

namespace {

struct PartTopic {
  std::string_view name;  // the part's object name
  std::uint32_t context;
};

// The window's parts by their object names, and the topics that describe them.
constexpr PartTopic kPartTopics[] = {
    {"ListView1", IDH_LIST},
    {"DateTimePicker1", IDH_DATE_TIME},
    {"DateTimePicker2", IDH_DATE_TIME},
    {"Panel1", IDH_DATE_TIME},
    {"actOpen", IDH_OPEN},
    {"actReload", IDH_OPEN},
    {"actSelect", IDH_LIST},
    {"SelectAll1", IDH_LIST},
    {"actChange", IDH_CHANGE_ENTRIES},
    {"actArcChange", IDH_CHANGE_ARCHIVE},
    {"actUndo", IDH_OVERVIEW},
    {"actExit", IDH_OVERVIEW},
    {"mnuContents", IDH_HELP_VIEWER},
    {"mnuAbout", IDH_VERSION},
};

std::uint32_t ContextOfName(const QString& name) {
  const QByteArray latin = name.toLatin1();
  const std::string_view wanted(latin.constData(), static_cast<std::size_t>(latin.size()));
  for (const PartTopic& part : kPartTopics)
    if (part.name == wanted) return part.context;
  return 0;
}

// Shows the topic, or the contents when `context` is 0; only while the help item is offered.
void ShowHelp(const TfrmVelmor& form, std::uint32_t context) {
  if (!form.mnuContents->isEnabled()) return;
  help::TApplicationHelp& application = help::TApplicationHelp::Instance();
  if (context == 0)
    application.HelpCommand(help::HELP_CONTENTS, 0);
  else
    application.HelpCommand(help::HELP_CONTEXT, static_cast<std::int32_t>(context));
}

// An open menu has the keyboard to itself: F1 there is seen before any shortcut.
class MenuHelpFilter : public QObject {
 public:
  explicit MenuHelpFilter(TfrmVelmor& form) : QObject(&form), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1) return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu == nullptr) return false;
    const std::uint32_t context = HelpContextOf(menu->activeAction());
    // The menus close first: the help window comes up over the window, not under a menu.
    for (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr;
         popup = QApplication::activePopupWidget())
      popup->close();
    ShowHelp(form_, context);
    return true;
  }

 private:
  TfrmVelmor& form_;
};

}  // namespace

std::uint32_t HelpContextOf(const QObject* part) {
  for (const QObject* at = part; at != nullptr; at = at->parent()) {
    // A tool button stands for its action.
    if (const auto* button = qobject_cast<const QToolButton*>(at); button && button->defaultAction())
      if (const std::uint32_t context = ContextOfName(button->defaultAction()->objectName())) return context;
    if (const std::uint32_t context = ContextOfName(at->objectName())) return context;
    // An action's parent is the window, which has no topic of its own.
    if (qobject_cast<const QAction*>(at)) return 0;
  }
  return 0;
}

void InstallContextHelp(TfrmVelmor& form) {
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &form);
  f1->setObjectName(QStringLiteral("ContextHelpShortcut"));
  f1->setContext(Qt::WindowShortcut);
  QObject::connect(f1, &QShortcut::activated, &form,
                   [&form] { ShowHelp(form, HelpContextOf(QApplication::focusWidget())); });
  auto* filter = new MenuHelpFilter(form);
  for (QMenu* menu : form.findChildren<QMenu*>()) menu->installEventFilter(filter);
}

}  // namespace velmor::ui
