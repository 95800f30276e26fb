// velmor-cli touch: sets the archive file's own access and modification times.

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/picked_time_option.h"
#include "text/archive_messages.h"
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
  const auto picked = ParsePickedTimeOption(*timeText);
  if (!picked) return UsageError(picked.error());

  const auto set = SetArchiveFileTime(*archive, *picked);
  if (set) return kExitOk;
  std::fprintf(stderr, "%s\n%s\n", kCannotOpenText, ArchiveTimeErrorText(set.error()).c_str());
  return kExitUsage;
}

}  // namespace velmor::cli
