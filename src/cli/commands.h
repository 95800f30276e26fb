#pragma once
// The subcommands of velmor-cli. Each takes the arguments after its own name and returns
// the process exit code.

#include <string>
#include <vector>

namespace velmor::cli {

using Arguments = std::vector<std::string>;

// Exit codes shared by the subcommands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNothingFound = 1;
inline constexpr int kExitUsage = 2;  // also: the archive cannot be opened
inline constexpr int kExitPartlyWritten = 3;

int RunList(const Arguments& args);
int RunSetTime(const Arguments& args);
int RunTouch(const Arguments& args);
int RunUndo(const Arguments& args);

}  // namespace velmor::cli
