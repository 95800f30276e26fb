#pragma once
// The application's side of help, as the program's window sees it: its title, its help file,
// the help event (one handler, replaced by assignment) and the help command that runs it.
// There is no help of the platform's own here: when the handler leaves CallHelp true the
// request ends unserved, and PlatformHelp (nothing by default) is told of it.

#include <QString>

#include <cstdint>
#include <functional>

namespace velmor::help {

class TApplicationHelp {
 public:
  static TApplicationHelp& Instance();

  using THelpEvent = std::function<bool(std::uint16_t Command, std::int32_t Data, bool& CallHelp)>;

  QString Title;     // the application title, the caption of its message boxes
  QString HelpFile;  // the application's help file; empty in this program
  THelpEvent OnHelp;
  // Who set OnHelp, so that only its own owner takes it away again.
  const void* OnHelpOwner = nullptr;
  std::function<void(std::uint16_t Command, std::int32_t Data)> PlatformHelp;

  // The running program's path; a test may name another (ExeNameOverride).
  QString ExeName() const;
  QString ExeNameOverride;

  // The active window's help file (its "HelpFile" property) when it has one, else HelpFile.
  QString CurrentHelpFile() const;
  // CallHelp starts true; the handler runs; when it leaves CallHelp true, PlatformHelp runs.
  // The handler's result, false without one.
  bool HelpCommand(std::uint16_t Command, std::int32_t Data);
};

}  // namespace velmor::help
