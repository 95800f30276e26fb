// velmor-cli touch: sets the archive file's own access and modification times.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "core/calendar.h"
#include "write/archive_file_time.h"

namespace velmor::cli {

namespace {

constexpr const char* kTouchUsage =
    "Usage: velmor-cli touch --time \"YYYY/MM/DD hh:mm:ss\" ARCHIVE\n"
    "Sets the archive file's last access and last modification time (local time).\n"
    "The time must lie between 1980/01/01 00:00:00 and 2107/12/31 23:59:59.\n";

int UsageError(const std::string& why) {
  std::fprintf(stderr, "velmor-cli touch: %s\n%s", why.c_str(), kTouchUsage);
  return kExitUsage;
}

}  // namespace

int RunTouch(const Arguments& args) {
  std::optional<std::string> timeText;
  std::optional<std::string> archive;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kTouchUsage, stdout);
      return kExitOk;
    }
    if (arg == "--time") {
      if (i + 1 >= args.size()) return UsageError("--time needs a value");
      timeText = args[++i];
    } else if (arg.starts_with("--time=")) {
      timeText = arg.substr(std::strlen("--time="));
    } else if (arg == "--") {
      if (i + 2 != args.size() || archive) return UsageError("give exactly one archive");
      archive = args[++i];
    } else if (arg.starts_with("-") && arg.size() > 1) {
      return UsageError("unknown option '" + arg + "'");
    } else {
      if (archive) return UsageError("give exactly one archive");
      archive = arg;
    }
  }
  if (!timeText) return UsageError("--time is required");
  if (!archive) return UsageError("no archive given");
  const std::optional<TDateTime> picked = ParseDateTimeText(*timeText);
  if (!picked) return UsageError("the time must read \"YYYY/MM/DD hh:mm:ss\": '" + *timeText + "'");

  const auto set = SetArchiveFileTime(*archive, *picked);
  if (set) return kExitOk;
  if (set.error().kind == ArchiveTimeError::PickedTimeOutOfRange) {
    return UsageError("the time lies outside 1980/01/01 00:00:00 .. 2107/12/31 23:59:59");
  }
  const FileError& file = set.error().file;
  const char* description = file.cameShort() ? "I/O error" : std::strerror(file.sysErrno);
  if (LockedByAnotherProgram(file)) description = "the archive is in use by another program (locked)";
  std::fprintf(stderr, "ファイルが開けません。\n%s\n", description);
  return kExitUsage;
}

}  // namespace velmor::cli
