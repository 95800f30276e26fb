/*
 * Routes WinHelp-style commands from the application's help event to HTML Help calls. Loaded
 * installs the handler and the destructor removes it; HelpHook settles the help file, makes the
 * call and, for contents and context requests, passes a 0 result to ReportError, which must run
 * before another command resets the stored error. A positioned pop-up takes two requests: one
 * stores the position, a later one shows the text there.
 */
#include "help/html_help_hook.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "help/app_help.h"
#include "help/help_window_handles.h"

namespace velmor::help {

namespace {

constexpr HWND kDesktopWindow = 0;
constexpr const char* kTextPopupFile = "::/cshelp.txt";

qsizetype NameStart(const QString& path) {
  return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
}

// A dot in a folder name does not count: in "/opt/v1.2/app" the dot is at 7 and the name starts at
// 10, so the result is -1.
qsizetype ExtensionStart(const QString& path) {
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot >= NameStart(path) ? dot : -1;
}

}  // namespace

bool HasChmExtension(const QString& path) {
  const qsizetype dot = ExtensionStart(path);
  if (dot < 0) return false;
  const QString extension = path.mid(dot);
  // ASCII letters only: no other letter may stand in for "c", "h" or "m" whatever its case.
  if (extension.size() != 4) return false;
  for (qsizetype i = 1; i < 4; ++i)
    if (extension[i].unicode() > 0x7F) return false;
  return extension.compare(QLatin1String(".chm"), Qt::CaseInsensitive) == 0;
}

QString ChangeFileExt(const QString& path, const QString& extension) {
  const qsizetype dot = ExtensionStart(path);
  return (dot < 0 ? path : path.left(dot)) + extension;
}

THTMLHelp::THTMLHelp(QObject* Owner) : QObject(Owner) {}

THTMLHelp::~THTMLHelp() {
  // The application must not call a hook that is gone; a later component's hook stays.
  TApplicationHelp& application = TApplicationHelp::Instance();
  if (application.OnHelpOwner == this) {
    application.OnHelp = nullptr;
    application.OnHelpOwner = nullptr;
  }
}

void THTMLHelp::Loaded() {
  if (!AutoInstall) return;
  TApplicationHelp& application = TApplicationHelp::Instance();
  // Marks whose handler is installed; the lambda holds a bare `this`, and the destructor goes by
  // this mark to remove it in time.
  application.OnHelpOwner = this;
  application.OnHelp = [this](std::uint16_t command, std::int32_t data, bool& callHelp) {
    return HelpHook(command, data, callHelp);
  };
}

bool THTMLHelp::HelpHook(std::uint16_t Command, std::int32_t Data, bool& CallHelp) {
  if (cookie_ == 0xFFFFFFFFu) HtmlHelp(0, nullptr, HH_INITIALIZE, reinterpret_cast<std::uintptr_t>(&cookie_));
  const HWND owner = kDesktopWindow;
  TApplicationHelp& application = TApplicationHelp::Instance();
  QString helpFile = application.CurrentHelpFile();
  if (helpFile.isEmpty()) helpFile = ChangeFileExt(application.ExeName(), QStringLiteral(".chm"));
  // CallHelp stays as the caller set it when the file is not a .chm; past this point it is false,
  // even for commands not handled below.
  if (!HasChmExtension(helpFile)) return false;
  CallHelp = false;
  const QByteArray file = helpFile.toUtf8();
  // Through uint32 first: -1 becomes 0xFFFFFFFF rather than being sign-extended to 64 bits.
  const auto data = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(Data));
  HWND result = 0;
  switch (Command) {
    case HELP_CONTEXT:
      result = HtmlHelp(owner, file.constData(), HH_HELP_CONTEXT, data);
      break;
    case HELP_CONTENTS:
    case HELP_FINDER:
      result = HtmlHelp(owner, file.constData(), HH_DISPLAY_TOPIC, 0);
      break;
    case HELP_CONTEXTPOPUP: {
      // A page mapped to the number takes precedence; only when that call fails is the number
      // looked up as pop-up text, and neither failure is reported.
      if (HtmlHelp(owner, file.constData(), HH_HELP_CONTEXT, data) != 0) return false;
      HH_POPUP popup;
      popup.cbStruct = kHhPopupSize;
      popup.idString = static_cast<std::uint32_t>(Data);
      popup.pt = {popupX_, popupY_};
      // With no active window the pop-up has no owner: it stands alone at its position.
      const QByteArray popupFile = file + kTextPopupFile;
      HtmlHelp(HandleOf(QApplication::activeWindow()), popupFile.constData(), HH_DISPLAY_TEXT_POPUP,
               reinterpret_cast<std::uintptr_t>(&popup));
      return false;
    }
    case HELP_SETPOPUP_POS: {
      // The low half is x and the high half y: 0x00C80064 gives x = 100 and y = 200.
      const auto packed = static_cast<std::uint32_t>(Data);
      popupX_ = static_cast<std::int32_t>(packed & 0xFFFFu);
      popupY_ = static_cast<std::int32_t>(packed >> 16);
      return false;
    }
    default:
      return false;
  }
  if (result == 0) ReportError(owner);
  return false;
}

void THTMLHelp::ReportError(HWND owner) {
  HH_LAST_ERROR error{};
  error.cbStruct = kHhLastErrorSize;
  HtmlHelp(owner, nullptr, HH_GET_LAST_ERROR, reinterpret_cast<std::uintptr_t>(&error));
  if (error.hr >= 0 || error.description == nullptr) {
    SysFreeString(error.description);
    return;
  }
  // fromUtf16 copies the text, so the string can be freed before the message box blocks.
  const QString text = QString::fromUtf16(error.description);
  SysFreeString(error.description);
  QMessageBox box(QMessageBox::Critical, TApplicationHelp::Instance().Title, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.exec();
}

}  // namespace velmor::help
