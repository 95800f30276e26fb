// velmor-cli touch: sets the archive file's own access and modification times.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/archive_report.h"
#include "cli/command_line.h"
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
  CommandLine options;
  std::string timeText;
  std::vector<std::string> archives;
  options.AddValue("--time", timeText, "--time needs a value");
  options.AddOperands("archive", archives);
  const auto usage = options.Parse(args);
  if (options.helpAsked()) {
    std::fputs(kTouchUsage, stdout);
    return kExitOk;
  }
  if (usage) return UsageError(*usage);
  if (archives.size() > 1) return UsageError("give exactly one archive");
  if (options.Count("--time") == 0) return UsageError("--time is required");
  if (archives.empty()) return UsageError("no archive given");
  const auto picked = ParsePickedTimeOption(timeText);
  if (!picked) return UsageError(picked.error());

  const auto set = SetArchiveFileTime(archives.front(), *picked);
  if (set) return kExitOk;
  return ReportCannotOpen(ArchiveTimeErrorText(set.error()));
}

}  // namespace velmor::cli
