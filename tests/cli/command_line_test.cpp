// The words after a command's name mean the same to list, set-time and touch: "--" ends the
// options, --help wins wherever it comes before "--", an unknown option or a flag given a value
// is named and nothing is done, "--time=" is an empty time, and the last --time counts.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli_runner.h"
#include "support/byte_fixtures.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPicked = "2010/05/01 12:34:57";

// The archive is named "-h", an option's name in every command, and run from its folder.
constexpr const char* kArchive = "-h";

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::time_t ModificationTime(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
  return st.st_mtim.tv_sec;
}

TEST(CommandLine, EveryCommandReadsItsWordsAlike) {
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("a")}});
  const std::string pos = std::to_string(zip.centralOffsets.at(0));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string outStart;
    std::string errFirstLine;
    bool changes;  // the archive's bytes or its modification time
  };
  const std::vector<Case> cases{
      // After "--" an option's name is the archive.
      {{"list", "--", kArchive}, 0, pos + "\t1\t2001/02/03 04:05:06\ta.txt\n", "", false},
      {{"set-time", "--time", kPicked, "--all", "--", kArchive}, 0, pos + "\t2010/05/01 12:34:56\ta.txt\n", "", true},
      {{"touch", "--time", kPicked, "--", kArchive}, 0, "", "", true},
      // --help wins over what else is wrong, and does nothing else.
      {{"list", "--bogus", "--help"}, 0, "Usage: velmor-cli list", "", false},
      {{"set-time", "--bogus", "--all", "--help", "--", kArchive}, 0, "Usage: velmor-cli set-time", "", false},
      {{"touch", "--bogus", "--time", kPicked, "--help", "--", kArchive}, 0, "Usage: velmor-cli touch", "", false},
      // An unknown option is named.
      {{"list", "--bogus", "--", kArchive}, 2, "", "velmor-cli list: unknown option '--bogus'", false},
      {{"set-time", "--time", kPicked, "--all", "-x", "--", kArchive},
       2,
       "",
       "velmor-cli set-time: unknown option '-x'",
       false},
      {{"touch", "--time", kPicked, "--bogus=1", "--", kArchive},
       2,
       "",
       "velmor-cli touch: unknown option '--bogus=1'",
       false},
      // A flag takes no value: "--dry-run=no" must not write.
      {{"set-time", "--time", kPicked, "--all", "--dry-run=no", "--", kArchive},
       2,
       "",
       "velmor-cli set-time: unknown option '--dry-run=no'",
       false},
      {{"list", "--json=no", "--", kArchive}, 2, "", "velmor-cli list: unknown option '--json=no'", false},
      // "--time=" is an empty time, not the word after it.
      {{"set-time", "--time=", "--all", "--", kArchive},
       2,
       "",
       "velmor-cli set-time: the time must read \"YYYY/MM/DD hh:mm:ss\" (local time) or \"@SECONDS\" (seconds since 1970, UTC): ''",
       false},
      {{"touch", "--time=", "--", kArchive},
       2,
       "",
       "velmor-cli touch: the time must read \"YYYY/MM/DD hh:mm:ss\" (local time) or \"@SECONDS\" (seconds since 1970, UTC): ''",
       false},
      // Given twice, the last time counts.
      {{"set-time", "--time", "1999/01/01 00:00:00", "--time=" + std::string(kPicked), "--all", "--", kArchive},
       0,
       pos + "\t2010/05/01 12:34:56\ta.txt\n",
       "",
       true},
      {{"touch", "--time", "1999/01/01 00:00:00", "--time", kPicked, "--", kArchive}, 0, "", "", true},
      // An option that needs a value ends the line.
      {{"set-time", "--all", kArchive, "--time"}, 2, "", "velmor-cli set-time: --time needs a value", false},
      {{"set-time", "--time", kPicked, kArchive, "--pos"},
       2,
       "",
       "velmor-cli set-time: --pos needs a header position (a whole number of 0 or more)",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    TempDir dir;
    const fs::path archive = dir / kArchive;
    WriteBytes(archive, zip.bytes);
    fs::last_write_time(archive, fs::last_write_time(archive) - std::chrono::hours(24 * 365 * 3));
    const std::time_t mtime = ModificationTime(archive);

    std::vector<std::string> argv{VELMOR_CLI_PATH};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult r = test::RunIn(kEnglish, argv, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.outStart.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_TRUE(r.out.starts_with(c.outStart)) << r.out;
    }
    EXPECT_EQ(FirstLine(r.err), c.errFirstLine) << r.err;
    const bool changed = ReadBytes(archive) != zip.bytes || ModificationTime(archive) != mtime;
    EXPECT_EQ(changed, c.changes);
  }
}

// A refused command line says what to do: which part of a time is wrong, which clock a
// range is on, that the archive comes last, and one wording of a bad code page everywhere.
TEST(CommandLine, RefusalsSayWhatToDo) {
  const BuiltZip zip = BuildZip({{"a.txt", ToBytes("a")}});
  struct Case {
    const char* zone;
    std::vector<std::string> args;
    std::string errFirstLine;
    const char* codePage = nullptr;
  };
  const std::vector<Case> cases = {
      {"Asia/Tokyo",
       {"set-time", "--time", "2023/02/29 00:00:00", "--all", "a.zip"},
       "velmor-cli set-time: no such date or time of day: '2023/02/29 00:00:00'"},
      {"Asia/Tokyo",
       {"set-time", "--time", "now", "--all", "a.zip"},
       "velmor-cli set-time: the time must read \"YYYY/MM/DD hh:mm:ss\" (local time) or \"@SECONDS\" (seconds since "
       "1970, UTC): 'now'"},
      // 1980-01-01 00:00:00 UTC is the evening before in New York.
      {"America/New_York",
       {"set-time", "--time", "@315532800", "--all", "a.zip"},
       "velmor-cli set-time: the time lies outside 1980/01/01 00:00:00 .. 2107/12/31 23:59:59 in local time, which the "
       "MS-DOS fields hold (--utc stores UTC in them): 1979/12/31 19:00:00"},
      {"America/New_York",
       {"touch", "--time", "@315532800", "a.zip"},
       "velmor-cli touch: the time lies outside 1980/01/01 00:00:00 .. 2107/12/31 23:59:59 in local time: 1979/12/31 "
       "19:00:00"},
      {"Asia/Tokyo",
       {"set-time", "--time", "@315529200", "--utc", "--all", "a.zip"},
       "velmor-cli set-time: the time lies outside 1980/01/01 00:00:00 .. 2107/12/31 23:59:59 on UTC's clock, which "
       "the MS-DOS fields take here: 1979/12/31 23:00:00"},
      {"Asia/Tokyo",
       {"set-time", "--time", kPicked, "a.txt"},
       "velmor-cli set-time: choose the entries with --all, --pos or their names, then name the archive last: "
       "'a.txt' is taken for the archive"},
      {"Asia/Tokyo",
       {"list", "a.zip"},
       "velmor-cli list: VELMOR_CODEPAGE=NO-SUCH: iconv does not know this code page",
       "NO-SUCH"},
      {"Asia/Tokyo",
       {"set-time", "--time", kPicked, "--all", "a.zip"},
       "velmor-cli set-time: VELMOR_CODEPAGE=NO-SUCH: iconv does not know this code page",
       "NO-SUCH"},
      {"Asia/Tokyo",
       {"undo", "a.zip"},
       "velmor-cli undo: VELMOR_CODEPAGE=NO-SUCH: iconv does not know this code page",
       "NO-SUCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ScopedTimeZone zone(c.zone);
    TempDir dir;
    WriteBytes(dir / "a.zip", zip.bytes);
    std::vector<std::string> argv{"env"};
    if (c.codePage != nullptr) argv.push_back(std::string("VELMOR_CODEPAGE=") + c.codePage);
    argv.push_back(VELMOR_CLI_PATH);
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult r = test::RunIn(kEnglish, argv, dir.path());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(FirstLine(r.err), c.errFirstLine);
    EXPECT_EQ(ReadBytes(dir / "a.zip"), zip.bytes);
  }
  // The same time with --utc is in range there.
  ScopedTimeZone newYork("America/New_York");
  TempDir dir;
  WriteBytes(dir / "a.zip", zip.bytes);
  const ProcessResult r =
      RunIn(kEnglish, {VELMOR_CLI_PATH, "set-time", "--time", "@315532800", "--utc", "--all", "a.zip"}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

}  // namespace
}  // namespace velmor::test
