#pragma once
// Runs the velmor-cli under test with the given arguments, output captured.

#include <string>
#include <vector>

#include "support/test_support.h"

namespace velmor::test {

inline ProcessResult Cli(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VELMOR_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv);
}

}  // namespace velmor::test
