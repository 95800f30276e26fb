#include <cstdio>

#include "cli/commands.h"

namespace velmor::cli {

int RunSetTime(const Arguments&) {
  std::fputs("velmor-cli set-time: not available yet\n", stderr);
  return kExitUsage;
}

}  // namespace velmor::cli
