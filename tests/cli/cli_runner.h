#pragma once
// Runs the velmor-cli under test with the given arguments, output captured, in a language
// every run names: the locale variables it reads are set for each run, whatever the test's.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velmor::test {

// Runs argv (velmor-cli, or a program that runs it) in the given language.
inline ProcessResult RunIn(const EnvironmentChanges& language, const std::vector<std::string>& argv,
                           const std::filesystem::path& workDir = {}) {
  return Run(argv, workDir, {}, language);
}

// velmor-cli with the arguments; in Japanese, the language of the messages most tests check.
inline ProcessResult Cli(const std::vector<std::string>& args, const EnvironmentChanges& language = kJapanese) {
  std::vector<std::string> argv{VELMOR_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, {}, {}, language);
}

// The names `velmor-cli list` prints, one per entry, in its order.
inline std::vector<std::string> ListedNames(const std::filesystem::path& archive) {
  const ProcessResult r = Cli({"list", archive.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> names;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) names.push_back(line.substr(line.rfind('\t') + 1));
  return names;
}

// One line of `velmor-cli list`: position, size, time and name as printed.
struct Listed {
  std::string pos, size, time, name;
  bool operator==(const Listed&) const = default;
};

inline std::vector<Listed> List(const std::filesystem::path& archive) {
  const ProcessResult r = Cli({"list", archive.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<Listed> rows;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    Listed row;
    std::istringstream fields(line);
    std::getline(fields, row.pos, '\t');
    std::getline(fields, row.size, '\t');
    std::getline(fields, row.time, '\t');
    std::getline(fields, row.name);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace velmor::test
