// velmor-cli in build pipelines: an instant from SOURCE_DATE_EPOCH or "@SECONDS", the same
// bytes in every zone, --clamp, several archives in one call, ZIP-based files by their
// contents, and touch with the same time options.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "cli_runner.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

// SOURCE_DATE_EPOCH set (or unset) for the lifetime of the object.
class ScopedSourceDateEpoch {
 public:
  explicit ScopedSourceDateEpoch(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("SOURCE_DATE_EPOCH")) old_ = old;
    if (value) {
      setenv("SOURCE_DATE_EPOCH", value->c_str(), 1);
    } else {
      unsetenv("SOURCE_DATE_EPOCH");
    }
  }
  ~ScopedSourceDateEpoch() {
    if (old_) {
      setenv("SOURCE_DATE_EPOCH", old_->c_str(), 1);
    } else {
      unsetenv("SOURCE_DATE_EPOCH");
    }
  }

 private:
  std::optional<std::string> old_;
};

// 2021-11-07 05:30:00 and 06:30:00 UTC: 01:30 in New York twice, before and after the clocks
// go back; 2010-05-01 12:34:57 UTC, an odd second.
constexpr const char* kFirstOneThirty = "1636263000";
constexpr const char* kSecondOneThirty = "1636266600";
constexpr const char* kOddSecond = "1272717297";

struct Maker {
  const char* what;
  std::function<fs::path(const TempDir&)> make;
};

// The archives a pipeline meets: Info-ZIP with its UT and UX fields, `zip -X` with the DOS
// time alone, Python's zipfile, 7-Zip with NTFS fields, a ZIP named like a jar, and LZH.
std::vector<Maker> Makers() {
  return {
      {"Info-ZIP", [](const TempDir& d) { return MakeInfoZip(d, SampleTree()); }},
      {"zip -X", [](const TempDir& d) { return MakeInfoZip(d, SampleTree(), {"-X"}, "dos-only.zip"); }},
      {"Python zipfile",
       [](const TempDir& d) {
         return MakePythonZip(d, {{"a.txt", "a"}, {"d/b.txt", "b", false, "2030-01-01 00:00:00"}});
       }},
      {"7-Zip", [](const TempDir& d) { return Make7zZip(d, SampleTree()); }},
      {"jar", [](const TempDir& d) { return MakeInfoZip(d, SampleTree(), {}, "app.jar"); }},
      {"jlha level 0", [](const TempDir& d) { return MakeJlha(d, SampleTree(), 0); }},
      {"jlha level 1", [](const TempDir& d) { return MakeJlha(d, SampleTree(), 1); }},
      {"jlha level 2", [](const TempDir& d) { return MakeJlha(d, SampleTree(), 2); }},
  };
}

TEST(Pipeline, SourceDateEpochGivesTheSameBytesInEveryZone) {
  for (const char* tool : {"zip", "7zz", "python3", "jlha"}) VELMOR_REQUIRE_TOOL(tool);
  for (const Maker& maker : Makers()) {
    for (const char* epoch : {kFirstOneThirty, kSecondOneThirty, kOddSecond}) {
      SCOPED_TRACE(std::string(maker.what) + " at " + epoch);
      ScopedSourceDateEpoch sde(epoch);
      TempDir dir;
      std::optional<fs::path> archive;
      {
        ScopedTimeZone tokyo("Asia/Tokyo");
        archive = maker.make(dir);
      }
      const Bytes original = ReadBytes(*archive);
      std::optional<Bytes> first;
      for (const char* zone : {"Asia/Tokyo", "America/New_York", "Europe/Berlin", "UTC"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone scoped(zone);
        WriteBytes(*archive, original);
        const ProcessResult r = Cli({"set-time", "--source-date-epoch", "--all", archive->string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Bytes changed = ReadBytes(*archive);
        EXPECT_NE(changed, original);
        if (!first) first = changed;
        EXPECT_EQ(changed, *first);
      }
      // The DOS fields hold UTC's wall clock, the Unix and NTFS fields the instant: in UTC
      // every entry lists at the instant (the DOS time at its even second).
      ScopedTimeZone utc("UTC");
      const std::string shown = epoch == kFirstOneThirty                    ? "2021/11/07 05:30:00"
                                : epoch == kSecondOneThirty                 ? "2021/11/07 06:30:00"
                                : std::string(maker.what) == "jlha level 2" ? "2010/05/01 12:34:57"
                                                                            : "2010/05/01 12:34:56";
      for (const Listed& row : List(*archive)) EXPECT_EQ(row.time, shown) << row.name;
    }
  }
}

// An instant is taken as it is: the later 01:30 of the night the clocks go back stays the
// later one in the Unix field, and the DOS field shows 01:30 local.
TEST(Pipeline, AnInstantInTheRepeatedHourKeepsItsOwnOffset) {
  VELMOR_REQUIRE_TOOL("zip");
  TempDir dir;
  const fs::path archive = MakeInfoZip(dir, {{"a.txt", "a"}});
  {
    ScopedTimeZone newYork("America/New_York");
    const ProcessResult r = Cli({"set-time", "--time", std::string("@") + kSecondOneThirty, "--all", archive.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(List(archive).at(0).time, "2021/11/07 01:30:00");
  }
  ScopedTimeZone utc("UTC");
  const ProcessResult json = Cli({"list", "--json", archive.string()});
  EXPECT_NE(json.out.find("{\"field\":\"UT\",\"record\":\"central\",\"mtime\":\"2021/11/07 06:30:00\""),
            std::string::npos)
      << json.out;
}

TEST(Pipeline, BadTimesAreUsageErrorsAndWriteNothing) {
  VELMOR_REQUIRE_TOOL("zip");
  ScopedTimeZone tokyo("Asia/Tokyo");
  struct Case {
    std::optional<std::string> sourceDateEpoch;
    std::vector<std::string> options;
    std::string error;  // first line of standard error, after "velmor-cli set-time: "
    // A range on UTC's clock: touch sets an instant, its range is the local one.
    bool setTimeOnly = false;
  };
  const std::string range = "the time lies outside 1980/01/01 00:00:00 .. 2107/12/31 23:59:59";
  const std::vector<Case> cases = {
      {std::nullopt, {"--source-date-epoch"}, "SOURCE_DATE_EPOCH is not set"},
      {"", {"--source-date-epoch"}, "SOURCE_DATE_EPOCH is empty"},
      {"12a", {"--source-date-epoch"}, "SOURCE_DATE_EPOCH must be a whole number of seconds since 1970 (UTC): '12a'"},
      {" 1272717297",
       {"--source-date-epoch"},
       "SOURCE_DATE_EPOCH must be a whole number of seconds since 1970 (UTC): ' 1272717297'"},
      {"-1", {"--source-date-epoch"}, "SOURCE_DATE_EPOCH must be a whole number of seconds since 1970 (UTC): '-1'"},
      {"1.5", {"--source-date-epoch"}, "SOURCE_DATE_EPOCH must be a whole number of seconds since 1970 (UTC): '1.5'"},
      {"99999999999999999999", {"--source-date-epoch"}, "SOURCE_DATE_EPOCH is too large: '99999999999999999999'"},
      // Outside what a DOS date holds, on the wall clock the DOS fields would take.
      {"0", {"--source-date-epoch"}, range},
      {"315532799", {"--source-date-epoch"}, range, true},  // 1979/12/31 23:59:59 UTC
      {"4354819200", {"--source-date-epoch"}, range},       // 2108/01/01 00:00:00 UTC
      {std::nullopt, {"--time", "@-1"}, range},
      {std::nullopt, {"--time", "@99999999999999999999"}, range},
      // 1979/12/31 23:00:00 UTC is 1980/01/01 08:00 in Tokyo: fine locally, not on UTC's clock.
      {std::nullopt, {"--time", "@315529200", "--utc"}, range, true},
      {std::nullopt,
       {"--time", "@abc"},
       "the time must read \"@SECONDS\" (a whole number of seconds since 1970, UTC): '@abc'"},
      {std::nullopt,
       {"--time", "@"},
       "the time must read \"@SECONDS\" (a whole number of seconds since 1970, UTC): '@'"},
      {"1272717297", {"--time", "@1", "--source-date-epoch"}, "give either --time or --source-date-epoch, not both"},
      {"1272717297", {"--utc"}, "--time is required"},
      {"1272717297", {"--source-date-epoch=1"}, "unknown option '--source-date-epoch=1'"},
  };
  TempDir dir;
  const fs::path archive = MakeInfoZip(dir, {{"a.txt", "a"}});
  const Bytes original = ReadBytes(archive);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options) + " SOURCE_DATE_EPOCH=" + c.sourceDateEpoch.value_or("(unset)"));
    ScopedSourceDateEpoch sde(c.sourceDateEpoch);
    for (const char* command : {"set-time", "touch"}) {
      if (c.setTimeOnly && std::string(command) == "touch") continue;
      std::vector<std::string> args{command};
      args.insert(args.end(), c.options.begin(), c.options.end());
      if (std::string(command) == "set-time") args.push_back("--all");
      args.push_back(archive.string());
      const auto mtime = fs::last_write_time(archive);
      const ProcessResult r = Cli(args, kEnglish);
      EXPECT_EQ(r.exitCode, 2) << r.err;
      // A range message goes on to say which clock and what time it found.
      const std::string line = r.err.substr(0, r.err.find('\n'));
      const std::string expected = "velmor-cli " + std::string(command) + ": " + c.error;
      if (c.error == range) {
        EXPECT_TRUE(line.starts_with(expected)) << line;
      } else {
        EXPECT_EQ(line, expected);
      }
      EXPECT_EQ(ReadBytes(archive), original);
      EXPECT_EQ(fs::last_write_time(archive), mtime);
    }
  }
}

constexpr const char* kKept = "指定の日時より後の日時ではないため、変更していません。";

// --clamp compares the instant an entry's fields name: its Unix field where it has one, else
// its DOS time, read on UTC's clock with --utc (here in Tokyo, nine hours ahead, where a local
// reading would find 12:00:02 earlier than 12:00:00 UTC). A second run changes nothing.
TEST(Pipeline, ClampChangesOnlyLaterEntriesAndASecondRunNothing) {
  VELMOR_REQUIRE_TOOL("python3");
  ScopedTimeZone tokyo("Asia/Tokyo");
  ScopedSourceDateEpoch sde("1272715200");  // 2010-05-01 12:00:00 UTC
  TempDir dir;
  const fs::path dosOnly = MakePythonZip(dir, {{"early", "a", false, "2010-05-01 11:59:58"},
                                               {"equal", "b", false, "2010-05-01 12:00:00"},
                                               {"later", "c", false, "2010-05-01 12:00:02"},
                                               {"much-later", "d", false, "2030-01-01 00:00:00"}});
  // Entries dated 2001-02-03 13:05:06 (DOS); the UT time decides where there is one.
  const auto ut = [](std::uint32_t t) {
    return ExtraRecord(0x5455, {0x01, static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t >> 8),
                                static_cast<std::uint8_t>(t >> 16), static_cast<std::uint8_t>(t >> 24)});
  };
  const fs::path withUt = MakeZipWithExtras(dir, {{"ut-earlier", ut(981201600 - 10)},
                                                  {"ut-equal", ut(981201600)},
                                                  {"ut-later", ut(981201600 + 10)},
                                                  {"dos-only-later", {}}});

  struct Case {
    fs::path archive;
    const char* epoch;
    std::vector<std::string> changed, kept;
  };
  const std::vector<Case> cases = {
      {dosOnly, "1272715200", {"later", "much-later"}, {"early", "equal"}},
      {withUt, "981201600", {"ut-later", "dos-only-later"}, {"ut-earlier", "ut-equal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive.filename().string());
    ScopedSourceDateEpoch epoch(c.epoch);
    const auto before = List(c.archive);
    const ProcessResult r = Cli({"set-time", "--source-date-epoch", "--clamp", "--all", c.archive.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto after = List(c.archive);
    ASSERT_EQ(after.size(), before.size());
    std::string expectedOut, expectedErr;
    for (std::size_t i = 0; i < after.size(); ++i) {
      const std::string& name = after[i].name;
      const bool changed = std::find(c.changed.begin(), c.changed.end(), name) != c.changed.end();
      EXPECT_EQ(changed || std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end(), true) << name;
      if (changed) {
        expectedOut += after[i].pos + "\t" + after[i].time + "\t" + name + "\n";
        EXPECT_NE(after[i].time, before[i].time) << name;
      } else {
        expectedErr += after[i].pos + "\t" + name + "\t" + kKept + "\n";
        EXPECT_EQ(after[i].time, before[i].time) << name;
      }
    }
    EXPECT_EQ(r.out, expectedOut);
    EXPECT_EQ(r.err, expectedErr);

    const Bytes once = ReadBytes(c.archive);
    const ProcessResult again = Cli({"set-time", "--source-date-epoch", "--clamp", "--all", c.archive.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(ReadBytes(c.archive), once);
  }
}

// The same on the sample tree in every kind of archive, with local DOS times: clamped to its
// readme's instant, only the two later docs entries change, and a second run changes nothing.
TEST(Pipeline, ClampReadsEveryKindOfTimeField) {
  for (const char* tool : {"zip", "7zz", "python3", "jlha"}) VELMOR_REQUIRE_TOOL(tool);
  ScopedTimeZone tokyo("Asia/Tokyo");
  const std::string readme = "@981140706";  // 2001-02-03 04:05:06 in Tokyo
  for (const Maker& maker : Makers()) {
    if (std::string(maker.what) == "Python zipfile") continue;  // not the sample tree
    SCOPED_TRACE(maker.what);
    TempDir dir;
    const fs::path archive = maker.make(dir);
    const auto before = List(archive);
    const ProcessResult r = Cli({"set-time", "--time", readme, "--clamp", "--all", archive.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string expectedOut;
    for (const Listed& row : before) {
      if (row.name.starts_with("docs/")) expectedOut += row.pos + "\t2001/02/03 04:05:06\t" + row.name + "\n";
    }
    EXPECT_EQ(r.out, expectedOut);
    const Bytes once = ReadBytes(archive);
    const ProcessResult again = Cli({"set-time", "--time", readme, "--clamp", "--all", archive.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(ReadBytes(archive), once);
  }
}

// Each archive on its own: one that cannot be opened does not stop the others; every line
// names its archive; the exit status is the worst (0, 1, 3, 2 from best to worst).
TEST(Pipeline, SeveralArchivesAreChangedEachOnItsOwn) {
  VELMOR_REQUIRE_TOOL("zip");
  ScopedTimeZone tokyo("Asia/Tokyo");
  ScopedSourceDateEpoch sde(kOddSecond);
  TempDir dir;
  const fs::path a = MakeInfoZip(dir, {{"a.txt", "a"}}, {}, "a.zip");
  const fs::path jar = MakeInfoZip(dir, {{"META-INF/MANIFEST.MF", "m"}}, {}, "b.jar");
  const fs::path missing = dir / "missing.zip";
  const fs::path notArchive = dir / "notes.txt";
  WriteBytes(notArchive, ToBytes("no archive here\n"));
  const std::string aPos = List(a).at(0).pos;
  std::string jarOut;  // its folder too
  for (const Listed& row : List(jar)) {
    jarOut += jar.string() + "\t" + row.pos + "\t2010/05/01 12:34:56\t" + row.name + "\n";
  }

  const ProcessResult r = Cli(
      {"set-time", "--source-date-epoch", "--all", a.string(), missing.string(), jar.string(), notArchive.string()});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(r.out, a.string() + "\t" + aPos + "\t2010/05/01 12:34:56\ta.txt\n" + jarOut);
  EXPECT_TRUE(r.err.starts_with(missing.string() + "\tファイルが開けません。\n" + missing.string() + "\t")) << r.err;
  EXPECT_NE(r.err.find(notArchive.string() + "\t書庫内ファイルが見つかりません。\n"), std::string::npos) << r.err;
  for (const Listed& row : List(jar)) EXPECT_EQ(row.time, "2010/05/01 12:34:56");

  struct Case {
    std::vector<fs::path> archives;
    int exitCode;
  };
  for (const Case& c : std::vector<Case>{{{a, jar}, 0}, {{a, notArchive}, 1}, {{notArchive, missing, a}, 2}}) {
    std::vector<std::string> args{"set-time", "--source-date-epoch", "--all"};
    for (const fs::path& p : c.archives) args.push_back(p.string());
    EXPECT_EQ(Cli(args).exitCode, c.exitCode) << ::testing::PrintToString(args);
  }
}

// `set-time ... | head -1`: the reader is gone before the lines are printed. Every archive is
// changed all the same; the lost lines are told on standard error and in the exit status,
// not by the end of the program halfway through its archives.
TEST(Pipeline, AReaderThatLeavesDoesNotStopTheChange) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("python3");
  ScopedTimeZone tokyo("Asia/Tokyo");
  ScopedSourceDateEpoch sde(kOddSecond);
  TempDir dir;
  const fs::path a = MakeInfoZip(dir, {{"a.txt", "a"}}, {}, "a.zip");
  const fs::path b = MakeInfoZip(dir, {{"b.txt", "b"}}, {}, "b.zip");
  // Standard output a pipe whose read end is closed; the child gets the default SIGPIPE back.
  const std::string closedPipe =
      "import os, subprocess, sys\n"
      "r, w = os.pipe()\n"
      "os.close(r)\n"
      "sys.exit(subprocess.run(sys.argv[1:], stdout=w).returncode % 256)\n";
  const ProcessResult r = ::velmor::test::RunIn(kEnglish, {"python3", "-c", closedPipe, VELMOR_CLI_PATH, "set-time",
                                                           "--source-date-epoch", "--all", a.string(), b.string()});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("cannot print the results"), std::string::npos) << r.err;
  for (const fs::path& archive : {a, b}) {
    for (const Listed& row : List(archive)) EXPECT_EQ(row.time, "2010/05/01 12:34:56") << archive;
  }
}

// A file of any other name is a ZIP when its contents say so, as ".zip" is: here an LZH
// archive followed by a ZIP whose directory checks out. ".exe" stays undecided (the first
// header found decides, the LZH one), as it always was.
TEST(Pipeline, ZipBasedNamesFollowTheContents) {
  VELMOR_REQUIRE_TOOL("zip");
  VELMOR_REQUIRE_TOOL("jlha");
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const Bytes lzh = ReadBytes(MakeJlha(dir, {{"from-lzh.txt", "l"}}, 1));
  const fs::path zip = MakeInfoZip(dir, {{"from-zip.txt", "z"}});
  struct Case {
    const char* name;
    const char* listed;
  };
  for (const Case& c : std::vector<Case>{{"both.jar", "from-zip.txt"},
                                         {"both.docx", "from-zip.txt"},
                                         {"both", "from-zip.txt"},
                                         {"both.zip", "from-zip.txt"},
                                         {"both.exe", "from-lzh.txt"}}) {
    SCOPED_TRACE(c.name);
    const fs::path archive = MakeSelfExtractingZip(dir, zip, lzh, c.name);
    const auto rows = List(archive);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, c.listed);
  }
}

TEST(Pipeline, TouchTakesTheSameTimesForSeveralFiles) {
  ScopedTimeZone tokyo("Asia/Tokyo");
  ScopedSourceDateEpoch sde(kOddSecond);
  TempDir dir;
  const fs::path one = dir / "one.zip";
  const fs::path two = dir / "two.jar";
  WriteBytes(one, ToBytes("1"));
  WriteBytes(two, ToBytes("2"));
  const auto modified = [](const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0);
    return st.st_mtim.tv_sec;
  };
  struct Case {
    std::vector<std::string> options;
    long seconds;
  };
  for (const Case& c : std::vector<Case>{{{"--source-date-epoch"}, 1272717297},
                                         {{"--source-date-epoch", "--utc"}, 1272717297},
                                         {{"--time", "@1636266600"}, 1636266600},
                                         {{"--time", "@1636263000", "--utc"}, 1636263000},
                                         {{"--time", "2010/05/01 21:34:57"}, 1272717297}}) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args{"touch"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(one.string());
    args.push_back(two.string());
    const ProcessResult r = Cli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(modified(one), c.seconds);
    EXPECT_EQ(modified(two), c.seconds);
  }
  const ProcessResult r = Cli({"touch", "--time", "@1636266600", (dir / "missing").string(), one.string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.starts_with((dir / "missing").string() + "\tファイルが開けません。\n")) << r.err;
  EXPECT_EQ(modified(one), 1636266600);
}

}  // namespace
}  // namespace velmor::test
