#include <cstdio>

#include "cli/commands.h"

namespace velmor::cli {

int RunTouch(const Arguments&) {
  std::fputs("velmor-cli touch: not available yet\n", stderr);
  return kExitUsage;
}

}  // namespace velmor::cli
