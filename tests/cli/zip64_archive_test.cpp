// ZIP64 archives and archives behind a prefix their offsets do not count, made by the real
// tools: listed as `unzip -Z1` and `7zz l` list them (names and sizes); after
// `set-time --all` they test clean in unzip and 7-Zip, and both extract the picked time.

#include <gtest/gtest.h>
#include <sys/stat.h>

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
// 2010-05-01 12:34:56 and :57 in Tokyo: the DOS time holds even seconds, UT the second itself.
constexpr std::int64_t kPickedDosEpoch = 1272684896;

struct Row {
  std::string name;
  std::string size;
  bool operator==(const Row&) const = default;
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.name << " (" << row.size << ")"; }

// `velmor-cli list`: name and size (thousands separators dropped; folders by the witnesses' 0).
std::vector<Row> OurRows(const fs::path& archive) {
  const ProcessResult r = Cli({"list", archive.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<Row> rows;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    if (cells.size() != 4) continue;
    std::erase(cells[1], ',');
    rows.push_back({cells[3], cells[1].empty() ? "0" : cells[1]});
  }
  return rows;
}

std::vector<std::string> UnzipNames(const fs::path& archive) {
  std::vector<std::string> names;
  std::istringstream lines(Run({"unzip", "-Z1", archive.string()}).out);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  return names;
}

std::vector<std::string> NamesOf(const std::vector<Row>& rows) {
  std::vector<std::string> names;
  for (const Row& row : rows) names.push_back(row.name);
  return names;
}

// 7-Zip opens a ZIP behind a stub only under a name that is not ".zip": it gets a second name
// (a hard link, so it reads what was changed).
fs::path ForSevenZip(const fs::path& archive) {
  if (archive.extension() != ".zip") return archive;
  fs::path link = archive;
  link.replace_extension(".7zz.exe");
  if (!fs::exists(link)) fs::create_hard_link(archive, link);
  return link;
}

// unzip warns of a prefix and exits 1; its test must still find no error.
void ExpectUnzipTestsClean(const fs::path& archive) {
  const ProcessResult test = Run({"unzip", "-tq", archive.string()});
  EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out << test.err;
}

std::vector<Row> SevenZipRows(const fs::path& archive) {
  std::vector<Row> rows;
  for (const WitnessEntry& e : SevenZipList(ForSevenZip(archive))) {
    if (!e.name.empty() && e.name.back() != '/') rows.push_back({e.name, e.size.empty() ? "0" : e.size});
  }
  return rows;
}

std::vector<Row> Files(const std::vector<Row>& rows) {
  std::vector<Row> files;
  std::copy_if(rows.begin(), rows.end(), std::back_inserter(files),
               [](const Row& row) { return row.name.empty() || row.name.back() != '/'; });
  return files;
}

// Every file extracted to `out` holds the picked time (the DOS time, or the UT second).
void ExpectPickedTimes(const fs::path& out, std::size_t files) {
  std::size_t seen = 0;
  for (const auto& item : fs::recursive_directory_iterator(out)) {
    if (!item.is_regular_file()) continue;
    ++seen;
    struct stat st {};
    ASSERT_EQ(::stat(item.path().c_str(), &st), 0);
    EXPECT_TRUE(st.st_mtime == kPickedDosEpoch || st.st_mtime == kPickedDosEpoch + 1)
        << item.path() << " " << st.st_mtime;
  }
  EXPECT_EQ(seen, files);
}

// The whole round: listing, change, the tools' tests and extraction. `only` limits what is
// extracted (an entry too large to write out); `sevenZip` false where 7-Zip does not look
// (a prefix of gibibytes).
void ExpectListedChangedAndExtracted(const TempDir& dir, const fs::path& archive,
                                     const std::vector<std::string>& only = {}, bool sevenZip = true) {
  const std::vector<Row> ours = OurRows(archive);
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(NamesOf(ours), UnzipNames(archive));
  if (sevenZip) {
    EXPECT_EQ(Files(ours), SevenZipRows(archive));
  }

  const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<std::ptrdiff_t>(ours.size())) << r.out;
  EXPECT_EQ(OurRows(archive), ours);
  ExpectUnzipTestsClean(archive);
  if (sevenZip) RunTool({"7zz", "t", "-bso0", ForSevenZip(archive).string()});

  const std::size_t files = only.empty() ? Files(ours).size() : only.size();
  std::vector<std::string> unzip{"unzip", "-qo", archive.string(), "-d", (dir / "unzip").string()};
  unzip.insert(unzip.end(), only.begin(), only.end());
  Run(unzip);  // a prefix makes unzip warn and exit 1, with every file out
  ExpectPickedTimes(dir / "unzip", files);
  if (!sevenZip) return;
  std::vector<std::string> sevenZipX{
      "7zz", "x", "-bso0", "-y", "-o" + (dir / "7zz").string(), ForSevenZip(archive).string()};
  sevenZipX.insert(sevenZipX.end(), only.begin(), only.end());
  RunTool(sevenZipX);
  ExpectPickedTimes(dir / "7zz", files);
}

fs::path Shell(const TempDir& dir, const std::string& script, const std::string& name) {
  RunTool({"sh", "-c", script}, dir.path());
  return dir / name;
}

// `stub` in front of the archive, its offsets left as they were (no `zip -A`).
fs::path Prefixed(const TempDir& dir, const fs::path& zip, const std::string& name) {
  const fs::path out = dir / name;
  std::ofstream file(out, std::ios::binary);
  file << std::string(3000, 'M');  // neither "PK" nor an LZH mark
  std::ifstream in(zip, std::ios::binary);
  file << in.rdbuf();
  return out;
}

fs::path PythonZip(const TempDir& dir, const std::string& body, const std::string& name) {
  const std::string script = "import zipfile, sys\nwith zipfile.ZipFile(sys.argv[1], 'a') as z:\n" + body;
  RunTool({"python3", "-c", script, (dir / name).string()});
  return dir / name;
}

// Zeros that take no room on the disk.
void SparseFile(const fs::path& path, std::uintmax_t size) {
  std::ofstream{path};
  fs::resize_file(path, size);
}

struct Zip64Case {
  const char* what;
  std::function<fs::path(const TempDir&)> make;
};

std::vector<Zip64Case> Zip64Cases() {
  return {
      {"zip -fz", [](const TempDir& d) { return MakeInfoZip(d, SampleTree(), {"-fz"}, "fz.zip"); }},
      {"zip - - to a file",
       [](const TempDir& d) { return Shell(d, "printf 'hello world\\n' | zip -q - - > out.zip", "out.zip"); }},
      {"zip - - to a pipe: a 24-byte data descriptor",
       [](const TempDir& d) {
         return Shell(d, "printf 'hello world\\n' | zip -q - - | cat > piped.zip", "piped.zip");
       }},
      {"Python force_zip64",
       [](const TempDir& d) {
         return PythonZip(d,
                          "  with z.open('forced.txt', 'w', force_zip64=True) as f: f.write(b'forced')\n"
                          "  z.writestr('plain.txt', b'plain')\n",
                          "forced.zip");
       }},
      {"Python, 70,000 entries",
       [](const TempDir& d) {
         return PythonZip(d, "  for i in range(70000): z.writestr('e%05d.txt' % i, b'')\n", "many.zip");
       }},
      {"stub in front, offsets not adjusted, .exe",
       [](const TempDir& d) { return Prefixed(d, MakeInfoZip(d, SampleTree()), "sfx.exe"); }},
      {"stub in front, offsets not adjusted, .zip",
       [](const TempDir& d) { return Prefixed(d, MakeInfoZip(d, SampleTree()), "prefixed.zip"); }},
      {"zip -fz behind a stub, offsets not adjusted",
       [](const TempDir& d) { return Prefixed(d, MakeInfoZip(d, SampleTree(), {"-fz"}, "fz.zip"), "fzsfx.exe"); }},
      {"Python force_zip64 behind a stub, offsets not adjusted",
       [](const TempDir& d) {
         const fs::path zip = PythonZip(
             d, "  with z.open('forced.txt', 'w', force_zip64=True) as f: f.write(b'forced')\n", "forced.zip");
         return Prefixed(d, zip, "forcedsfx.zip");
       }},
  };
}

TEST(Zip64Archives, ListedChangedAndExtractedAsTheToolsDo) {
  for (const char* tool : {"zip", "unzip", "7zz", "python3", "sh"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  for (const Zip64Case& c : Zip64Cases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ExpectListedChangedAndExtracted(dir, c.make(dir));
  }
}

// Entries past 4 GiB: a sparse 5 GiB prefix that Python appends an archive to, its offsets
// counting from the file's start (as `zip -A` leaves one, which would write the 5 GiB out).
// 7-Zip does not look that far for an archive: unzip is the witness.
TEST(Zip64Archives, EntriesPastFourGibibytes) {
  for (const char* tool : {"unzip", "7zz", "python3"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path archive = dir / "big.zip";
  SparseFile(archive, std::uintmax_t{5} << 30);
  PythonZip(dir, "  z.writestr('far.txt', b'far away')\n  z.writestr('dir/farther.txt', b'farther')\n", "big.zip");
  ExpectListedChangedAndExtracted(dir, archive, {}, false);
}

// An entry over 4 GiB, from a sparse input: 7-Zip deflates the zeros quickly.
TEST(Zip64Archives, EntryOverFourGibibytes) {
  for (const char* tool : {"unzip", "7zz"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  SparseFile(dir / "huge.bin", (std::uintmax_t{4} << 30) + 12345);
  std::ofstream(dir / "small.txt") << "small\n";
  RunTool({"7zz", "a", "-tzip", "-mx=1", "-bso0", "-bsp0", "huge.zip", "huge.bin", "small.txt"}, dir.path());
  fs::remove(dir / "huge.bin");
  const fs::path archive = dir / "huge.zip";
  const std::vector<Row> ours = OurRows(archive);
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(ours[0], (Row{"huge.bin", std::to_string((std::uint64_t{4} << 30) + 12345)}));
  const ProcessResult json = Cli({"list", "--json", archive.string()});
  EXPECT_NE(json.out.find("\"size\":" + std::to_string((std::uint64_t{4} << 30) + 12345) + ","), std::string::npos)
      << json.out;
  ExpectListedChangedAndExtracted(dir, archive, {"small.txt"});
}

// A ZIP64 end record and locator that contradict a classic end record holding real values (one
// entry, a directory offset inside a.txt's data): unzip and 7-Zip list both entries by the
// classic record, and so is the archive listed and changed.
TEST(Zip64Archives, ClassicValuesOverruleTheZip64EndRecord) {
  for (const char* tool : {"unzip", "7zz", "python3"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path archive = dir / "contradicting.zip";
  RunTool({"python3", "-c",
           "import io, struct, sys, zipfile\n"
           "b = io.BytesIO()\n"
           "with zipfile.ZipFile(b, 'w') as z:\n"
           "    z.writestr(zipfile.ZipInfo('a.txt', (2001, 2, 3, 4, 5, 6)), b'hello a ' * 4)\n"
           "    z.writestr(zipfile.ZipInfo('b.txt', (2001, 2, 3, 4, 5, 6)), b'hello b')\n"
           "d = b.getvalue()\n"
           "end = d.rfind(b'PK\\x05\\x06')\n"
           "second = d.rfind(b'PK\\x01\\x02', 0, end)\n"
           "record = b'PK\\x06\\x06' + struct.pack('<QHHIIQQQQ', 44, 45, 45, 0, 0, 1, 1, end - second, 38)\n"
           "locator = b'PK\\x06\\x07' + struct.pack('<IQI', 0, end, 1)\n"
           "open(sys.argv[1], 'wb').write(d[:end] + record + locator + d[end:])\n",
           archive.string()});
  const std::vector<std::string> names{"a.txt", "b.txt"};
  EXPECT_EQ(UnzipNames(archive), names);
  std::vector<std::string> sevenZip;
  for (const Row& row : SevenZipRows(archive)) sevenZip.push_back(row.name);
  EXPECT_EQ(sevenZip, names);
  EXPECT_EQ(NamesOf(OurRows(archive)), names);

  const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  RunTool({"7zz", "t", "-bso0", archive.string()});
  for (const WitnessEntry& e : SevenZipList(archive)) EXPECT_EQ(e.time, "2010/05/01 12:34:56") << e.name;
}

}  // namespace
}  // namespace velmor::test
