#pragma once
// THTMLHelp: serves the application's help requests with HTML Help. Loaded() makes HelpHook
// the application's help handler; HelpHook turns each WinHelp command into an HtmlHelpA call
// on the help file (the application's, else the program's path with ".chm") and reports a
// failure with HTML Help's own description.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

#include "help/html_help_api.h"

namespace velmor::help {

class THTMLHelp : public QObject {
  Q_OBJECT

 public:
  explicit THTMLHelp(QObject* Owner);
  ~THTMLHelp() override;

  bool AutoInstall = true;
  // What the hook calls: the viewer, or a test's stand-in.
  HtmlHelpFunction HtmlHelp = HtmlHelpA;

  void Loaded();
  bool HelpHook(std::uint16_t Command, std::int32_t Data, bool& CallHelp);

  std::uint32_t Cookie() const { return cookie_; }
  std::int32_t PopupX() const { return popupX_; }
  std::int32_t PopupY() const { return popupY_; }

 private:
  void ReportError(HWND owner);

  std::uint32_t cookie_ = 0xFFFFFFFFu;  // not yet initialized
  std::int32_t popupX_ = 0;
  std::int32_t popupY_ = 0;
};

// True when the extension after the last '.' of the name (after its last '/' or '\\') is ".chm"
// in any case of ASCII letters.
bool HasChmExtension(const QString& path);
// The path with its extension (from the last '.' of the name) replaced, or `extension` added.
QString ChangeFileExt(const QString& path, const QString& extension);

}  // namespace velmor::help
