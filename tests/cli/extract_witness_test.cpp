// An archive changed with --source-date-epoch extracts with every file at that instant in
// unzip, 7-Zip and bsdtar: to the second where the extractor reads a Unix or NTFS field, to
// the two seconds of the MS-DOS field otherwise. Extractors read the MS-DOS field on their own
// local clock; --source-date-epoch stores UTC's wall clock there, so they run with TZ=UTC,
// where that field too means the instant. In another zone only the exact fields stay exact.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "cli_runner.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kInstant = 1272717297;  // 2010-05-01 12:34:57 UTC: an odd second
constexpr std::int64_t kTokyoOffset = 9 * 3600;

enum class Fields { Ut, Ntfs, DosOnly };

struct Maker {
  const char* what;
  std::function<fs::path(const TempDir&)> make;
  Fields fields;
};

struct Extractor {
  const char* tool;
  std::function<std::vector<std::string>(const fs::path& archive, const fs::path& out)> argv;
  bool readsNtfs;
};

std::vector<std::pair<std::string, std::int64_t>> ExtractedTimes(const fs::path& out) {
  std::vector<std::pair<std::string, std::int64_t>> times;
  for (const auto& item : fs::recursive_directory_iterator(out)) {
    if (!item.is_regular_file()) continue;
    struct stat st {};
    EXPECT_EQ(stat(item.path().c_str(), &st), 0);
    times.emplace_back(fs::relative(item.path(), out).string(), st.st_mtim.tv_sec);
  }
  return times;
}

TEST(ExtractWitness, EveryFileExtractsAtTheSourceDateEpoch) {
  for (const char* tool : {"zip", "unzip", "7zz", "bsdtar", "python3"}) VELMOR_REQUIRE_TOOL(tool);
  const std::vector<Maker> makers = {
      {"zip (UT and UX fields)", [](const TempDir& d) { return MakeInfoZip(d, SampleTree()); }, Fields::Ut},
      {"zip -X (MS-DOS only)", [](const TempDir& d) { return MakeInfoZip(d, SampleTree(), {"-X"}, "x.zip"); },
       Fields::DosOnly},
      {"Python zipfile",
       [](const TempDir& d) {
         return MakePythonZip(d, {{"a.txt", "a"}, {"d/b.txt", "b"}});
       },
       Fields::DosOnly},
      {"7zz (NTFS field)", [](const TempDir& d) { return Make7zZip(d, SampleTree()); }, Fields::Ntfs},
      {"jar name", [](const TempDir& d) { return MakeInfoZip(d, SampleTree(), {}, "app.jar"); }, Fields::Ut},
  };
  // unzip and bsdtar take the UT field but not the NTFS one; 7-Zip takes both.
  const std::vector<Extractor> extractors = {
      {"unzip",
       [](const fs::path& a, const fs::path& o) {
         return std::vector<std::string>{"unzip", "-q", "-o", a.string(), "-d", o.string()};
       },
       false},
      {"7zz",
       [](const fs::path& a, const fs::path& o) {
         return std::vector<std::string>{"7zz", "x", "-y", "-bso0", "-bsp0", "-o" + o.string(), a.string()};
       },
       true},
      {"bsdtar",
       [](const fs::path& a, const fs::path& o) {
         return std::vector<std::string>{"bsdtar", "-xf", a.string(), "-C", o.string()};
       },
       false},
  };
  setenv("SOURCE_DATE_EPOCH", std::to_string(kInstant).c_str(), 1);
  for (const Maker& maker : makers) {
    SCOPED_TRACE(maker.what);
    TempDir dir;
    fs::path archive;
    {
      ScopedTimeZone tokyo("Asia/Tokyo");  // changed where the local clock is not UTC's
      archive = maker.make(dir);
      const ProcessResult r = Cli({"set-time", "--source-date-epoch", "--all", archive.string()});
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    for (const Extractor& extractor : extractors) {
      for (const char* zone : {"UTC", "Asia/Tokyo"}) {
        SCOPED_TRACE(std::string(extractor.tool) + " in " + zone);
        ScopedTimeZone scoped(zone);
        const fs::path out = dir / (std::string("out-") + extractor.tool + "-" + (zone[0] == 'U' ? "utc" : "tokyo"));
        fs::create_directories(out);
        RunTool(extractor.argv(archive, out));
        const bool exact = maker.fields == Fields::Ut || (maker.fields == Fields::Ntfs && extractor.readsNtfs);
        // The MS-DOS field holds 12:34:56, UTC's wall clock, read here on the local one.
        const std::int64_t dos = kInstant - 1 - (zone[0] == 'U' ? 0 : kTokyoOffset);
        const auto times = ExtractedTimes(out);
        EXPECT_FALSE(times.empty());
        for (const auto& [name, seconds] : times) EXPECT_EQ(seconds, exact ? kInstant : dos) << name;
      }
    }
  }
  unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace
}  // namespace velmor::test
