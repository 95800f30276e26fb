// A local-header signature in a record's comment, name or extra field, or in the archive's
// comment, is no header: every entry unzip and 7-Zip list is listed and written, and the
// archive tests clean afterwards with every entry at the picked time.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "cli_runner.h"
#include "support/signature_archives.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPicked = "2010/05/01 12:34:57";
constexpr const char* kPickedDos = "2010/05/01 12:34:56";  // even seconds

// `unzip -Z1`: one name a line, control characters as unzip shows them ("^C").
std::vector<std::string> UnzipNames(const fs::path& archive) {
  std::vector<std::string> names;
  std::istringstream lines(RunTool({"unzip", "-Z1", archive.string()}).out);
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  return names;
}

// The names with each control character as `show` gives it: unzip shows "^C", our list line
// U+FFFD.
std::vector<std::string> Shown(const std::vector<std::string>& names, const std::function<std::string(char)>& show) {
  std::vector<std::string> shown;
  for (const std::string& name : names) {
    std::string text;
    for (const char ch : name) text += static_cast<unsigned char>(ch) < 0x20 ? show(ch) : std::string{ch};
    shown.push_back(text);
  }
  return shown;
}
std::string Caret(char ch) { return {'^', static_cast<char>(ch + '@')}; }
std::string Replacement(char) { return "\xEF\xBF\xBD"; }

TEST(SignatureInsideTheDirectory, EveryEntryIsListedAndWritten) {
  for (const char* tool : {"zip", "unzip", "zipinfo", "7zz", "python3"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  for (const SignatureInDirectoryCase& c : SignatureInDirectoryCases()) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path archive = c.make(dir);
    ASSERT_EQ(UnzipNames(archive), Shown(c.names, Caret));
    std::vector<std::string> sevenZip;
    for (const WitnessEntry& e : SevenZipList(archive)) sevenZip.push_back(e.name);
    ASSERT_EQ(sevenZip, c.names);
    EXPECT_EQ(ListedNames(archive), Shown(c.names, Replacement));

    const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<std::ptrdiff_t>(c.names.size())) << r.out;
    RunTool({"unzip", "-tq", archive.string()});
    RunTool({"7zz", "t", "-bso0", archive.string()});
    EXPECT_EQ(ListedNames(archive), Shown(c.names, Replacement));
    const char* shownTime = c.unixTimes ? kPicked : kPickedDos;
    const std::vector<WitnessEntry> listed = ZipinfoList(archive);
    EXPECT_EQ(listed.size(), c.names.size());
    for (const WitnessEntry& e : listed) EXPECT_EQ(e.time, shownTime) << e.name;
    for (const WitnessEntry& e : SevenZipList(archive)) EXPECT_EQ(e.time, shownTime) << e.name;
  }
}

// Without its end record the archive is read by its signatures: a record's comment that holds
// a local-header and a central-record signature hides no entry, as 7-Zip lists them all.
TEST(SignatureInsideTheDirectory, DamagedArchiveListsEveryEntry) {
  for (const char* tool : {"unzip", "7zz", "python3"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  const std::vector<std::string> names{"a.txt", "b.txt", "c.txt"};
  for (const char* comment :
       {"b''", "b'PK\\x03\\x04' + b'\\x00' * 14 + b'\\x10\\x00\\x00\\x00' * 2 + b'\\x00' * 4 + b'PK\\x01\\x02'"}) {
    SCOPED_TRACE(comment);
    TempDir dir;
    const fs::path archive = dir / "damaged.zip";
    RunTool({"python3", "-c",
             std::string("import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                         "    for name in ('a.txt', 'b.txt', 'c.txt'):\n"
                         "        info = zipfile.ZipInfo(name, (2001, 2, 3, 4, 5, 6))\n"
                         "        if name == 'a.txt': info.comment = ") +
                 comment +
                 "\n"
                 "        z.writestr(info, name.encode())\n",
             archive.string()});
    Bytes bytes = ReadBytes(archive);
    const Bytes endRecord(bytes.end() - 22, bytes.end());
    bytes.resize(bytes.size() - 22);
    WriteBytes(archive, bytes);
    std::vector<std::string> sevenZip;
    for (const WitnessEntry& e : SevenZipListDamaged(archive)) sevenZip.push_back(e.name);
    ASSERT_EQ(sevenZip, names);
    EXPECT_EQ(ListedNames(archive), names);

    const ProcessResult r = Cli({"set-time", "--time", kPicked, "--all", archive.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
    Bytes repaired = ReadBytes(archive);
    repaired.insert(repaired.end(), endRecord.begin(), endRecord.end());
    WriteBytes(archive, repaired);
    RunTool({"unzip", "-tq", archive.string()});
    RunTool({"7zz", "t", "-bso0", archive.string()});
    for (const WitnessEntry& e : SevenZipList(archive)) EXPECT_EQ(e.time, kPickedDos) << e.name;
  }
}

}  // namespace
}  // namespace velmor::test
