// Build-time tool: writes a C++ source that places the program's version resource, in the
// standard Windows layout, in the ELF section ".velmor.version" of whatever links it.
//   version_section_tool OUTPUT VERSION NAME=VALUE...

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "version/version_file.h"
#include "version/version_resource.h"

namespace {

// Together these yield the string-table key "041103A4", as 932 is 0x03A4.
constexpr std::uint16_t kJapanese = 0x0411;
constexpr std::uint16_t kShiftJis = 932;

}  // namespace

// Returns 2 for wrong arguments and 1 when the block or the output cannot be produced. The block
// is complete before the output is opened, so strings that do not fit leave an existing file
// untouched.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: " << argv[0] << " OUTPUT VERSION NAME=VALUE...\n";
    return 2;
  }
  velmor::VersionStrings strings{kJapanese, kShiftJis, argv[2], {}};
  for (int i = 3; i < argc; ++i) {
    const std::string pair = argv[i];
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos) {
      std::cerr << "not NAME=VALUE: " << pair << "\n";
      return 2;
    }
    // Split at the first equals sign, so the value may contain more of them: "A=b=c" gives the
    // name "A" and the value "b=c".
    strings.strings.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
  }
  const auto block = velmor::WriteVersionBlock(velmor::VersionTree(strings));
  if (!block) {
    std::cerr << "the version strings do not fit a version resource\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << "// Written by version_section_tool at build time: the program's version resource.\n"
      << "__attribute__((section(\"" << velmor::kVersionSectionName << "\"), used, aligned(4)))\n"
      << "extern const unsigned char velmor_version_resource[" << block->size() << "] = {";
  for (std::size_t i = 0; i < block->size(); ++i) {
    if (i % 16 == 0) out << "\n   ";
    char byte[8];
    std::snprintf(byte, sizeof byte, " 0x%02X,", (*block)[i]);
    out << byte;
  }
  out << "\n};\n";
  // Closing flushes the buffered rest, so the check that follows also catches a write that fails
  // this late, for example on a full disk.
  out.close();
  if (!out) {
    std::cerr << "cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
