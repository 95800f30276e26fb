// Archives stored inside a ZIP archive bring headers of their own: they are part of an entry's
// data. Written into, the stored archive would fail its CRC check, so they are neither
// listed nor changed, and the archive still tests clean in the real tools afterwards.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli_runner.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPicked = "2010/05/01 12:34:57";

// Python's zipfile writing to a pipe, entries stored: the local headers carry bit 3 and
// sizes 0, so a scan reads on inside each entry's data. The files are taken from `dir`/src.
fs::path StreamStored(const TempDir& dir, const std::vector<std::string>& files, const std::string& name) {
  const fs::path script = dir / "stream.py";
  std::ofstream(script) << "import sys, zipfile\n"
                           "z = zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_STORED)\n"
                           "for f in sys.argv[1:]:\n"
                           "    z.write(f)\n"
                           "z.close()\n";
  std::vector<std::string> argv{"python3", script.string()};
  argv.insert(argv.end(), files.begin(), files.end());
  const ProcessResult r = RunTool(argv, dir / "src");
  const fs::path out = dir / name;
  WriteBytes(out, ToBytes(r.out));
  return out;
}

// An Info-ZIP archive of one small file, stored under `dir`/src as `name`.
void MakeInner(const TempDir& dir, const std::string& innerFile, const std::string& name) {
  const fs::path work = dir / "inner";
  MakeTree(work, {{innerFile, "hello inner\n"}});
  RunTool({"zip", "-q", "-X", (dir / "src" / name).string(), innerFile}, work);
}

struct NestedCase {
  const char* what;
  std::function<fs::path(const TempDir&)> make;
  std::vector<std::string> listed;  // what the archive itself holds
};

std::vector<NestedCase> NestedCases() {
  return {
      {"stored zip, first names differ",
       [](const TempDir& d) {
         MakeTree(d / "src", {{"readme.txt", "readme\n"}});
         MakeInner(d, "h.txt", "inner.zip");
         return StreamStored(d, {"readme.txt", "inner.zip"}, "py_stream.zip");
       },
       {"readme.txt", "inner.zip"}},
      // The inner record's local-header offset leads to the outer first local header, which
      // carries the same name: a name check alone would let it through.
      {"stored zip, first names equal",
       [](const TempDir& d) {
         MakeTree(d / "src", {{"h.txt", "outer\n"}});
         MakeInner(d, "h.txt", "inner.zip");
         return StreamStored(d, {"h.txt", "inner.zip"}, "same_name.zip");
       },
       {"h.txt", "inner.zip"}},
      {"stored lzh",
       [](const TempDir& d) {
         const fs::path lzh = MakeJlha(d, SampleTree(), 2, "inner.lzh");
         MakeTree(d / "src", {{"readme.txt", "readme\n"}});
         fs::copy_file(lzh, d / "src" / "inner.lzh");
         return StreamStored(d, {"inner.lzh", "readme.txt"}, "with_lzh.zip");
       },
       {"inner.lzh", "readme.txt"}},
  };
}

TEST(NestedArchives, OnlyTheArchivesOwnEntriesAreListedAndWritten) {
  for (const char* tool : {"zip", "unzip", "7zz", "jlha", "python3"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  for (const NestedCase& c : NestedCases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path archive = c.make(dir);
    RunTool({"unzip", "-tq", archive.string()});
    EXPECT_EQ(ListedNames(archive), c.listed);

    const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    RunTool({"unzip", "-tq", archive.string()});
    RunTool({"7zz", "t", "-bso0", archive.string()});
    EXPECT_EQ(ListedNames(archive), c.listed);
  }
}

TEST(NestedArchives, WithoutItsEndRecordTheStoredArchiveIsTheOneUnzipReads) {
  for (const char* tool : {"zip", "unzip", "python3"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  MakeTree(dir / "src", {{"readme.txt", "readme\n"}});
  MakeInner(dir, "h.txt", "inner.zip");
  const fs::path archive = StreamStored(dir, {"readme.txt", "inner.zip"}, "damaged.zip");
  Bytes bytes = ReadBytes(archive);
  bytes.resize(bytes.size() - 22);  // the end record
  WriteBytes(archive, bytes);
  // The last end record is the stored archive's: its offsets count from its own start, and the
  // bytes in front of it are a prefix, as unzip takes them ("extra bytes at beginning").
  const ProcessResult names = ::velmor::test::Run({"unzip", "-Z1", archive.string()});
  EXPECT_EQ(names.out, "h.txt\n");
  EXPECT_EQ(ListedNames(archive), (std::vector<std::string>{"h.txt"}));

  const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const ProcessResult test = ::velmor::test::Run({"unzip", "-t", archive.string()});
  EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out << test.err;
}

}  // namespace
}  // namespace velmor::test
