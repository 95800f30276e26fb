#pragma once
// What the tests share: temporary folders, running the real archive tools, file bytes,
// and a time zone set for the length of one test.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmor::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ProcessResult {
  int exitCode = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Variables set in a child's environment over the test's own; nullopt removes one.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The locale variables of a velmor-cli run in Japanese and in English (the language of its
// messages); LC_ALL and LC_MESSAGES, which would come before LANG, are removed.
inline const EnvironmentChanges kJapanese{
    {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "ja_JP.UTF-8"}};
inline const EnvironmentChanges kEnglish{{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "C"}};

// Runs argv[0] (looked up in PATH) with the arguments, in `workDir` when given, and
// with `input` on its standard input, its environment the test's with `changes` made.
// Output is captured.
ProcessResult Run(const std::vector<std::string>& argv, const std::filesystem::path& workDir = {},
                  const std::string& input = {}, const EnvironmentChanges& changes = {});

// True when `tool` is on PATH. When it is missing, the test is skipped on a developer's
// machine but fails under CI (CI=true), where every tool must be installed.
bool HaveTool(const std::string& tool);
#define VELMOR_REQUIRE_TOOL(tool)                                                  \
  do {                                                                             \
    if (!::velmor::test::HaveTool(tool)) {                                         \
      if (::velmor::test::RunningInCI()) FAIL() << "missing tool in CI: " << tool; \
      GTEST_SKIP() << "tool not installed: " << tool;                              \
    }                                                                              \
  } while (0)
bool RunningInCI();

Bytes ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const Bytes& bytes);
inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Sets TZ (and tzset) for the lifetime of the object, then puts the old value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool hadOld_ = false;
  std::string old_;
};

}  // namespace velmor::test
