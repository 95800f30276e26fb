/*
 * Writes small source files into a temporary directory and runs the MinGW tools on them to get
 * real Windows images. The version resource, when wanted, is generated as script text and compiled
 * to an object before the single link step takes it in. The 32-bit variant starts from an image
 * already built.
 */
#include "support/pe_fixtures.h"

#include <cstdio>
#include <fstream>

#include "support/tool_archives.h"

namespace velmor::test {

std::filesystem::path MakePeProgram(const TempDir& dir, const std::string& name,
                                    const std::optional<PeVersionInfo>& info) {
  const std::filesystem::path source = dir / (name + ".c");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // compiler reads it.
  std::ofstream(source) << "int main(void) { return 0; }\n";
  std::vector<std::string> link = {kMingwCompiler, "-s", "-o", (dir / name).string(), source.string()};
  if (info) {
    std::string rc =
        "1 VERSIONINFO\nFILEVERSION 1,2,3,4\nPRODUCTVERSION 1,2,3,4\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n";
    for (const PeStringTable& table : info->tables) {
      rc += "  BLOCK \"" + table.key + "\"\n  BEGIN\n";
      // Keys and values go between the quotes unescaped, so a quote or backslash in them is read
      // as script syntax.
      for (const auto& [key, value] : table.values) rc += "   VALUE \"" + key + "\", \"" + value + "\"\n";
      rc += "  END\n";
    }
    rc += " END\n BLOCK \"VarFileInfo\"\n BEGIN\n  VALUE \"Translation\"";
    for (const auto& [language, codePage] : info->translations) {
      char pair[32];
      // Language in hex, code page in decimal: 0x0411 and 932 give ", 0x0411, 932".
      std::snprintf(pair, sizeof pair, ", 0x%04X, %u", language, codePage);
      rc += pair;
    }
    rc += "\n END\nEND\n";
    const std::filesystem::path script = dir / (name + ".rc");
    const std::filesystem::path object = dir / (name + ".res.o");
    std::ofstream(script) << rc;
    RunTool({kMingwResourceCompiler, "--codepage=65001", script.string(), "-O", "coff", "-o", object.string()});
    link.push_back(object.string());
  }
  RunTool(link);
  return dir / name;
}

std::filesystem::path MakePe32Image(const TempDir& dir, const std::string& name, const std::filesystem::path& program) {
  RunTool({kMingwObjcopy, "-O", "pei-i386", program.string(), (dir / name).string()});
  return dir / name;
}

}  // namespace velmor::test
