// velmor-cli: lists the entries of ZIP and LZH archives and changes their time stamps in place.

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "core/environment.h"
#include "text/messages.h"

int main(int argc, char** argv) {
  using namespace velmor::cli;
  // Every message in the user's language, chosen once: Japanese or English.
  velmor::SetMessageLanguage(velmor::UserLanguage(velmor::ProcessEnvironment()));
  const char* usage = velmor::MessageText(velmor::MessageId::MainUsage);
  if (argc < 2) {
    std::fputs(usage, stderr);
    return kExitUsage;
  }
  const std::string command = argv[1];
  const Arguments rest(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(usage, stdout);
    return kExitOk;
  }
  if (command == "--version") {
    std::printf("velmor-cli %s\n", VELMOR_VERSION);
    return kExitOk;
  }
  if (command == "list") return RunList(rest);
  if (command == "set-time") return RunSetTime(rest);
  if (command == "touch") return RunTouch(rest);
  if (command == "undo") return RunUndo(rest);
  const std::string unknown = velmor::FillMessage(velmor::MessageId::UnknownCommand, {{"command", command}});
  std::fprintf(stderr, "velmor-cli: %s\n\n%s", unknown.c_str(), usage);
  return kExitUsage;
}
