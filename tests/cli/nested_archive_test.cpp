// Archives stored inside a ZIP archive bring headers of their own: they are part of an entry's
// data. Written into, the stored archive would fail its CRC check, so they are neither
// listed nor changed, and the archive still tests clean in the real tools afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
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

// An archive that lost its end record, whose last entry is a stored ZIP: the last end record in
// the file is the stored archive's, and unzip takes the bytes in front of it for a prefix. They
// are the outer archive's entries, one of which holds that end record: the file is read as a
// damaged archive, as 7-Zip reads it, and a change writes the outer entries only, leaving the
// stored archive's bytes as they were.
TEST(NestedArchives, WithoutItsEndRecordTheOuterEntriesAreListedAndWritten) {
  for (const char* tool : {"zip", "unzip", "7zz", "python3"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  const struct {
    const char* what;
    std::function<fs::path(const TempDir&)> make;
  } cases[] = {
      {"Info-ZIP, sizes in the local headers",
       [](const TempDir& d) {
         const fs::path out = d / "outer.zip";
         RunTool({"zip", "-q", "-X", "-0", out.string(), "readme.txt", "inner.zip"}, d / "src");
         return out;
       }},
      {"Python streaming: bit 3 and zero sizes",
       [](const TempDir& d) {
         return StreamStored(d, {"readme.txt", "inner.zip"}, "streamed.zip");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    MakeTree(dir / "src", {{"readme.txt", "readme\n"}});
    MakeInner(dir, "h.txt", "inner.zip");
    const fs::path archive = c.make(dir);
    Bytes bytes = ReadBytes(archive);
    const Bytes endRecord(bytes.end() - 22, bytes.end());
    bytes.resize(bytes.size() - 22);
    WriteBytes(archive, bytes);
    const std::vector<std::string> outer{"readme.txt", "inner.zip"};
    EXPECT_EQ(::velmor::test::Run({"unzip", "-Z1", archive.string()}).out, "h.txt\n");
    std::vector<std::string> sevenZip;
    for (const WitnessEntry& e : SevenZipListDamaged(archive)) sevenZip.push_back(e.name);
    EXPECT_EQ(sevenZip, outer);
    EXPECT_EQ(ListedNames(archive), outer);

    const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    // With its end record back, the archive tests clean (the stored archive's CRC too), and
    // both entries carry the picked time.
    Bytes repaired = ReadBytes(archive);
    repaired.insert(repaired.end(), endRecord.begin(), endRecord.end());
    WriteBytes(archive, repaired);
    RunTool({"unzip", "-tq", archive.string()});
    RunTool({"7zz", "t", "-bso0", archive.string()});
    for (const WitnessEntry& e : SevenZipList(archive)) EXPECT_EQ(e.time, "2010/05/01 12:34:56") << e.name;
  }
}

}  // namespace
}  // namespace velmor::test
