#include "help_fixture.h"

#include <gtest/gtest.h>

namespace velmor::test {

std::filesystem::path CompileFixtureHelp(const TempDir& folder) {
  const std::filesystem::path project = folder / "project";
  std::filesystem::create_directories(project);
  for (const auto& entry : std::filesystem::directory_iterator(VELMOR_HELP_FIXTURES))
    std::filesystem::copy_file(entry.path(), project / entry.path().filename());
  // chmcmd resolves the map's #include and the output from the current folder.
  const ProcessResult result = Run({"chmcmd", "fixture.hhp"}, project);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::filesystem::path compiled = folder / "fixture.chm";
  std::filesystem::rename(project / "fixture.chm", compiled);
  return compiled;
}

}  // namespace velmor::test
