#include "help_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace velmor::test {

namespace {

// The project's lines with the index named, listed among the files, or left out.
std::string ProjectFor(const std::filesystem::path& hhp, FixtureIndex index) {
  std::ifstream in(hhp);
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Index file=", 0) == 0 && index != FixtureIndex::kNamed) continue;
    out << line << '\n';
    if (line == "[FILES]" && index == FixtureIndex::kUnnamed) out << "keys.hhk\n";
  }
  return out.str();
}

}  // namespace

std::filesystem::path CompileFixtureHelp(const TempDir& folder, FixtureIndex index) {
  const std::filesystem::path project = folder / "project";
  std::filesystem::create_directories(project);
  for (const auto& entry : std::filesystem::directory_iterator(VELMOR_HELP_FIXTURES)) {
    if (index == FixtureIndex::kNone && entry.path().extension() == ".hhk") continue;
    std::filesystem::copy_file(entry.path(), project / entry.path().filename());
  }
  const std::string hhp = ProjectFor(project / "fixture.hhp", index);
  std::ofstream(project / "fixture.hhp", std::ios::trunc) << hhp;
  // chmcmd resolves the map's #include and the output from the current folder.
  const ProcessResult result = Run({"chmcmd", "fixture.hhp"}, project);
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  const std::filesystem::path compiled = folder / "fixture.chm";
  std::filesystem::rename(project / "fixture.chm", compiled);
  return compiled;
}

}  // namespace velmor::test
