#include "support/signature_archives.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/tool_archives.h"

namespace velmor::test {

namespace fs = std::filesystem;

namespace {

// Python's zipfile with entries a.txt and b.txt (one stored byte each); the first one's name,
// comment and extra field as the script's variables NAME, COMMENT and EXTRA give them. SIG is
// a local header image whose sizes say 16 bytes of data: taken for a header, it moves the scan
// into the middle of the next record. With `streamed` the archive is written to a pipe: each
// local header carries bit 3 and zero sizes, and the scan reads on through every entry's data.
fs::path PythonZip(const TempDir& dir, const std::string& firstEntry, bool streamed, const std::string& name) {
  const fs::path script = dir / "signature.py";
  std::ofstream(script) << "import struct, sys, zipfile\n"
                           "SIG = b'PK\\x03\\x04' + b'\\x00' * 14 + struct.pack('<II', 16, 16) + b'\\x00' * 4\n"
                           "NAME, COMMENT, EXTRA = 'a.txt', b'', b''\n"
                        << firstEntry << "\n"
                        << "out = sys.stdout.buffer if sys.argv[1] == '-' else open(sys.argv[1], 'wb')\n"
                           "with zipfile.ZipFile(out, 'w') as z:\n"
                           "    first = zipfile.ZipInfo(NAME, (2001, 2, 3, 4, 5, 6))\n"
                           "    first.comment, first.extra = COMMENT, EXTRA\n"
                           "    z.writestr(first, b'a')\n"
                           "    z.writestr(zipfile.ZipInfo('b.txt', (2001, 2, 3, 4, 5, 6)), b'b')\n";
  const fs::path out = dir / name;
  if (streamed) {
    WriteBytes(out, ToBytes(RunTool({"python3", script.string(), "-"}).out));
  } else {
    RunTool({"python3", script.string(), out.string()});
  }
  return out;
}

// Info-ZIP zip of a.txt and b.txt with `options`, reading `input` (the comments) on its
// standard input.
fs::path InfoZip(const TempDir& dir, const std::vector<std::string>& options, const std::string& input,
                 const std::string& name) {
  MakeTree(dir / "src", {{"a.txt", "a"}, {"b.txt", "b"}});
  const fs::path out = dir / name;
  std::vector<std::string> argv{"zip", "-q"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {out.string(), "a.txt", "b.txt"});
  const ProcessResult r = Run(argv, dir / "src", input);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

}  // namespace

std::vector<SignatureInDirectoryCase> SignatureInDirectoryCases() {
  const std::vector<std::string> both{"a.txt", "b.txt"};
  const std::string signature("PK\x03\x04", 4);
  return {
      {"comment, sizes inside the directory",
       [](const TempDir& d) { return PythonZip(d, "COMMENT = SIG", false, "comment.zip"); }, both},
      {"comment, sizes past the end of the file",
       [](const TempDir& d) { return PythonZip(d, "COMMENT = b'PK\\x03\\x04' + b'\\xff' * 26", false, "far.zip"); },
       both},
      {"extra field",
       [](const TempDir& d) {
         return PythonZip(d, "EXTRA = struct.pack('<HH', 0xCAFE, len(SIG)) + SIG", false, "extra.zip");
       },
       both},
      {"name",
       [](const TempDir& d) { return PythonZip(d, "NAME = 'PK\\x03\\x04x.txt'", false, "name.zip"); },
       {signature + "x.txt", "b.txt"}},
      // The chunk that holds the signature starts in the last entry's data, before the directory.
      {"comment, streamed entries",
       [](const TempDir& d) { return PythonZip(d, "COMMENT = SIG", true, "streamed.zip"); }, both},
      {"zip -c entry comment",
       [signature](const TempDir& d) {
         return InfoZip(d, {"-c"}, signature + "xxxxxxxxxxxxxxxxxxxxxxxxxx\nb\n", "c.zip");
       },
       both, true},
      // After the end record, in the chunk from each record on.
      {"zip -z archive comment",
       [signature](const TempDir& d) { return InfoZip(d, {"-z"}, signature + " archive comment\n", "z.zip"); }, both,
       true},
  };
}

}  // namespace velmor::test
