// velmor-cli: lists the entries of ZIP and LZH archives and changes their time stamps in place.

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"

namespace {

constexpr const char* kUsage =
    "Usage: velmor-cli COMMAND [OPTIONS] ARCHIVE...\n"
    "\n"
    "Commands:\n"
    "  list [--json] ARCHIVE          list the entries of a ZIP or LZH archive\n"
    "  set-time (--time TIME | --source-date-epoch) [--utc] [--clamp]\n"
    "           (--all ARCHIVE... | --pos N... ARCHIVE | NAME... ARCHIVE) [--dry-run]\n"
    "                                 change the modification time of entries in place\n"
    "  touch (--time TIME | --source-date-epoch) ARCHIVE...\n"
    "                                 set the archive file's own access and modification times\n"
    "  undo [--dry-run] ARCHIVE       take back the last change of the archive\n"
    "\n"
    "TIME is \"YYYY/MM/DD hh:mm:ss\" (local time) or \"@SECONDS\" (seconds since 1970, UTC).\n"
    "\n"
    "Options:\n"
    "  --help       show this help (velmor-cli COMMAND --help: the command's own)\n"
    "  --version    show the version\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace velmor::cli;
  std::setlocale(LC_MESSAGES, "");  // the system's descriptions of errors in the user's language
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string command = argv[1];
  const Arguments rest(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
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
  std::fprintf(stderr, "velmor-cli: unknown command '%s'\n\n%s", command.c_str(), kUsage);
  return kExitUsage;
}
