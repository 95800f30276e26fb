#include <cstdio>

#include "cli/commands.h"

namespace velmor::cli {

int RunList(const Arguments&) {
  std::fputs("velmor-cli list: not available yet\n", stderr);
  return kExitUsage;
}

}  // namespace velmor::cli
