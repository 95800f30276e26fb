// velmor-cli speaks Japanese when the locale that names the language of messages is a
// Japanese one, English otherwise: its usage errors, its help and its runtime errors alike,
// the system's reason included. What it lists is the same in either.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "cli_runner.h"
#include "support/byte_fixtures.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

// Passed to set-time and touch. No test in this file reads it back from an archive, since the runs
// that get it are either refused or dry.
constexpr const char* kPicked = "2010/05/01 12:34:57";

// The locales to run in, each with the language it must give.
struct Locale {
  // Names the row in a failure, through SCOPED_TRACE.
  const char* what;
  // A value of std::nullopt stands for a variable that is not set, which is a different case from
  // one set to the empty string.
  EnvironmentChanges variables;
  bool japanese;
};

// The rows pin the order LC_ALL, LC_MESSAGES, LANG: the first one with a non-empty value decides.
// With LC_ALL=C and LANG=ja_JP.UTF-8 the result is English; with LC_ALL empty and the same LANG it
// is Japanese. Each row gives all three variables, so that none is left to the environment the
// tests run in. The eucJP row expects the same strings as the UTF-8 one: the locale chooses the
// language, not the encoding of the output.
std::vector<Locale> Locales() {
  const auto unset = std::nullopt;
  return {
      {"LANG=C", {{"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", "C"}}, false},
      {"LANG=en_US.UTF-8", {{"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", "en_US.UTF-8"}}, false},
      {"nothing set", {{"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", unset}}, false},
      {"LANG=ja_JP.UTF-8", {{"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", "ja_JP.UTF-8"}}, true},
      {"LANG=ja_JP.eucJP", {{"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", "ja_JP.eucJP"}}, true},
      {"LC_ALL=C over LANG=ja_JP.UTF-8", {{"LC_ALL", "C"}, {"LC_MESSAGES", unset}, {"LANG", "ja_JP.UTF-8"}}, false},
      {"LC_ALL=ja_JP.UTF-8 over LANG=C", {{"LC_ALL", "ja_JP.UTF-8"}, {"LC_MESSAGES", unset}, {"LANG", "C"}}, true},
      {"LC_MESSAGES=ja_JP.UTF-8 over LANG=en_US.UTF-8",
       {{"LC_ALL", unset}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}},
       true},
      {"an empty LC_ALL is passed over", {{"LC_ALL", ""}, {"LC_MESSAGES", unset}, {"LANG", "ja_JP.UTF-8"}}, true},
  };
}

TEST(CliLanguage, UsageErrorsAndHelpFollowTheLocale) {
  for (const Locale& locale : Locales()) {
    SCOPED_TRACE(locale.what);
    const ProcessResult missing = Cli({"list"}, locale.variables);
    EXPECT_EQ(missing.exitCode, 2);
    // Only the first line is compared whole. The usage text comes after it and is looked for
    // separately, so its details can change without breaking this test.
    EXPECT_EQ(missing.err.substr(0, missing.err.find('\n')),
              locale.japanese ? "velmor-cli list: 書庫を指定してください。" : "velmor-cli list: no archive given");
    EXPECT_NE(missing.err.find(locale.japanese ? "使い方: velmor-cli list" : "Usage: velmor-cli list"),
              std::string::npos)
        << missing.err;

    // Everything but --bogus is a complete set-time command, so the unknown option is the error
    // that has to be named. The test never creates a.zip.
    const ProcessResult unknown = Cli({"set-time", "--time", kPicked, "--bogus", "--all", "a.zip"}, locale.variables);
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.starts_with(locale.japanese
                                            ? "velmor-cli set-time: '--bogus' というオプションはありません。\n"
                                            : "velmor-cli set-time: unknown option '--bogus'\n"))
        << unknown.err;

    // With no valid command to name, the message starts with the program's name alone, unlike the
    // two above.
    const ProcessResult command = Cli({"rename"}, locale.variables);
    EXPECT_EQ(command.exitCode, 2);
    EXPECT_TRUE(command.err.starts_with(locale.japanese ? "velmor-cli: 'rename' というコマンドはありません。\n"
                                                        : "velmor-cli: unknown command 'rename'\n"))
        << command.err;

    // Help that was asked for goes to standard output with exit code 0, while the usage shown
    // after a mistake goes to standard error with 2. The first line must name the command itself,
    // so one general text for all four would fail.
    for (const char* name : {"list", "set-time", "touch", "undo"}) {
      const ProcessResult help = Cli({name, "--help"}, locale.variables);
      EXPECT_EQ(help.exitCode, 0);
      EXPECT_TRUE(
          help.out.starts_with(std::string(locale.japanese ? "使い方: velmor-cli " : "Usage: velmor-cli ") + name))
          << help.out;
    }
    const ProcessResult help = Cli({"--help"}, locale.variables);
    EXPECT_TRUE(help.out.starts_with(locale.japanese ? "使い方: velmor-cli COMMAND" : "Usage: velmor-cli COMMAND"))
        << help.out;
  }
}

// A runtime error says the message and the system's reason under it in one language.
TEST(CliLanguage, RuntimeErrorsAndTheSystemsReasonFollowTheLocale) {
  TempDir dir;
  // Never created, so each run fails to open it. Nothing is written either, which lets all the
  // locales share one folder.
  const fs::path missing = dir / "missing.zip";
  for (const Locale& locale : Locales()) {
    SCOPED_TRACE(locale.what);
    const ProcessResult listed = Cli({"list", missing.string()}, locale.variables);
    EXPECT_EQ(listed.exitCode, 2);
    // Both lines of the error start with the path and a tab. The whole of standard error is
    // compared, so a system reason left in the other language fails the test.
    const std::string named = missing.string() + "\t";
    EXPECT_EQ(listed.err, locale.japanese
                              ? named + "ファイルが開けません。\n" + named + "ファイルまたはフォルダーがありません。\n"
                              : named + "Cannot open the file.\n" + named + "No such file or directory.\n");
  }
}

// Another program holds the archive: set-time, touch and undo say so in the user's language,
// and write nothing.
TEST(CliLanguage, ALockHeldElsewhereIsToldInTheChosenLanguage) {
  TempDir dir;
  const fs::path archive = dir / "a.zip";
  const Bytes bytes = BuildZip({{"a.txt", ToBytes("a")}}).bytes;
  WriteBytes(archive, bytes);
  // An flock lock belongs to the open file, not to the path, so the archive opened again by
  // velmor-cli conflicts with this one. O_CLOEXEC keeps the descriptor from being carried into the
  // programs started below. Opening for reading is enough, as flock takes an exclusive lock on
  // such a descriptor too.
  const int held = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // LOCK_NB makes a lock that cannot be had fail the test at once instead of waiting. The lock
  // must be held before the first run and stay held until the last.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const std::string named = archive.string() + "\t";
  for (const bool japanese : {true, false}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set-time", "--time", kPicked, "--all", archive.string()},
          std::vector<std::string>{"touch", "--time", kPicked, archive.string()}}) {
      SCOPED_TRACE(args[0] + (japanese ? " in Japanese" : " in English"));
      const ProcessResult r = Cli(args, japanese ? kJapanese : kEnglish);
      EXPECT_EQ(r.exitCode, 2);
      EXPECT_EQ(r.out, "");
      // The first line's path is left out here and put in front in the comparison below; the
      // second line brings its own.
      const std::string said = japanese ? "ファイルが開けません。\n" + named + "他のプログラムが書庫を使用中です。\n"
                                        : "Cannot open the file.\n" + named + "Another program is using the archive.\n";
      EXPECT_EQ(r.err, named + said);
    }
  }
  ::close(held);
  // Checked once, after all four runs: a write by any of them would show here.
  EXPECT_EQ(ReadBytes(archive), bytes);
}

// What a listing and a change print on standard output, and the dry run's closing line on
// standard error, in each language: the lines are the same, the sentence is the language's.
TEST(CliLanguage, ListingsAreTheSameInEitherLanguage) {
  ScopedTimeZone tokyo("Asia/Tokyo");
  TempDir dir;
  const fs::path archive = dir / "a.zip";
  WriteBytes(archive, BuildZip({{"a.txt", ToBytes("a")}}).bytes);
  // The set-time case has to be a dry run: a real change in the Japanese run would leave the
  // English run a different archive to start from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", archive.string()},
        std::vector<std::string>{"list", "--json", archive.string()},
        std::vector<std::string>{"set-time", "--dry-run", "--time", kPicked, "--all", archive.string()}}) {
    SCOPED_TRACE(args[0]);
    const ProcessResult japanese = Cli(args, kJapanese);
    const ProcessResult english = Cli(args, kEnglish);
    EXPECT_EQ(japanese.exitCode, 0) << japanese.err;
    EXPECT_EQ(english.exitCode, 0) << english.err;
    // The two outputs are compared with each other and not with a fixed text, so a change of
    // format that affects both languages alike passes here.
    EXPECT_EQ(japanese.out, english.out);
    if (args[0] == "set-time") {
      EXPECT_EQ(japanese.err, "--dry-run のため、書庫には何も書き込んでいません。\n");
      EXPECT_EQ(english.err, "--dry-run: nothing has been written to the archive.\n");
    }
  }
}

}  // namespace
}  // namespace velmor::test
