// The rollback journal and undo as a user meets them: a change taken back and redone, a
// change refused where no journal can be kept, an interrupted change put back by the next
// listing (or reported when the archive cannot be written), a journal of another file left
// alone.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "support/interrupted_change.h"
#include "support/tool_archives.h"

namespace velmor::test {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kSetAll{"set-time", "--time", "2001/02/03 04:05:06", "--all"};

std::vector<std::string> With(std::vector<std::string> args, const fs::path& archive) {
  args.push_back(archive.string());
  return args;
}

fs::path JournalOf(const fs::path& archive) { return archive.string() + ".velmor-journal"; }

// velmor-cli run as a user who is not root, with a state folder of its own. The program is
// copied there: the build folder may be closed to other users (a CI clone in a private folder).
ProcessResult CliAsNobody(const TempDir& state, const std::vector<std::string>& args) {
  const fs::path program = state / "velmor-cli";
  if (!fs::exists(program)) fs::copy_file(VELMOR_CLI_PATH, program);
  EXPECT_EQ(::chmod(state.path().c_str(), 0777), 0);
  EXPECT_EQ(::chmod(program.c_str(), 0755), 0);
  std::vector<std::string> argv{"runuser",       "-u", "nobody", "--", "env", "XDG_STATE_HOME=" + state.path().string(),
                                program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunIn(kJapanese, argv);
}

TEST(UndoCommand, TakesBackTheLastChangePrintsItsEntriesAndRedoes) {
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  const Bytes original = ReadBytes(zip);
  const std::vector<Listed> before = List(zip);
  EXPECT_EQ(Cli({"undo", zip.string()}).exitCode, 1) << "nothing kept yet";

  ASSERT_EQ(Cli(With(kSetAll, zip)).exitCode, 0);
  const Bytes changed = ReadBytes(zip);
  ASSERT_NE(changed, original);
  EXPECT_FALSE(fs::exists(JournalOf(zip)));

  // A dry run prints the entries as they would be, and writes nothing.
  const ProcessResult dry = Cli({"undo", "--dry-run", zip.string()});
  EXPECT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_TRUE(dry.err.ends_with("--dry-run のため、書庫には何も書き込んでいません。\n")) << dry.err;
  EXPECT_EQ(ReadBytes(zip), changed);
  const ProcessResult undone = Cli({"undo", zip.string()});
  EXPECT_EQ(undone.exitCode, 0) << undone.err;
  EXPECT_EQ(undone.out, dry.out);
  EXPECT_EQ(ReadBytes(zip), original);
  std::string expected;
  for (const Listed& row : before) expected += row.pos + '\t' + row.time + '\t' + row.name + '\n';
  EXPECT_EQ(undone.out, expected);
  RunTool({"unzip", "-tq", zip.string()});

  // The undo is kept as the next record: undone again, the change is back.
  EXPECT_EQ(Cli({"undo", zip.string()}).exitCode, 0);
  EXPECT_EQ(ReadBytes(zip), changed);
}

TEST(UndoCommand, AnArchiveChangedSinceIsNotWritten) {
  TempDir dir;
  const fs::path lzh = MakeJlha(dir, SampleTree(), 1, "a.lzh");
  const Bytes original = ReadBytes(lzh);
  ASSERT_EQ(Cli(With(kSetAll, lzh)).exitCode, 0);
  Bytes changed = ReadBytes(lzh);
  // Another program writes one of the bytes the change wrote.
  std::size_t at = 0;
  while (changed[at] == original[at]) ++at;
  changed[at] ^= 0x01;
  WriteBytes(lzh, changed);
  const ProcessResult undone = Cli({"undo", lzh.string()});
  EXPECT_EQ(undone.exitCode, 2);
  EXPECT_NE(undone.err.find("書き換えられています"), std::string::npos) << undone.err;
  EXPECT_EQ(ReadBytes(lzh), changed);
  EXPECT_FALSE(fs::exists(JournalOf(lzh)));
}

TEST(UndoCommand, TouchIsTakenBackToTheOldTimes) {
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  struct stat before {};
  ASSERT_EQ(::stat(zip.c_str(), &before), 0);
  ASSERT_EQ(Cli({"touch", "--time", "@1000000000", zip.string()}).exitCode, 0);
  struct stat touched {};
  ASSERT_EQ(::stat(zip.c_str(), &touched), 0);
  ASSERT_EQ(touched.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(Cli({"undo", zip.string()}).exitCode, 0);
  struct stat after {};
  ASSERT_EQ(::stat(zip.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// A folder that takes no new file takes no journal: the change is refused with the folder
// named, unless the user goes on without one.
TEST(JournalCommand, NoJournalNoChangeUnlessAskedFor) {
  VELMOR_REQUIRE_TOOL("runuser");
  TempDir dir;
  TempDir state;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  ASSERT_EQ(::chmod(zip.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const Bytes original = ReadBytes(zip);
  const ProcessResult refused = CliAsNobody(state, With(kSetAll, zip));
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("ファイルが開けません。"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(JournalOf(zip).string()), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--no-journal"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadBytes(zip), original);

  std::vector<std::string> knowingly = kSetAll;
  knowingly.push_back("--no-journal");
  const ProcessResult written = CliAsNobody(state, With(knowingly, zip));
  EXPECT_EQ(written.exitCode, 0) << written.err;
  EXPECT_NE(ReadBytes(zip), original);
}

TEST(JournalCommand, AnInterruptedChangeIsPutBackByTheNextListing) {
  VELMOR_REQUIRE_TOOL("runuser");
  TempDir dir;
  TempDir state;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const Bytes original = ReadBytes(zip);
  const std::vector<Listed> rows = List(zip);
  LeaveInterruptedChange(zip, 10, {0x21, 0x43});

  // One who may only read the archive is told, and sees the listing as it is.
  ASSERT_EQ(::chmod(zip.c_str(), 0444), 0);
  const ProcessResult readOnly = CliAsNobody(state, {"list", zip.string()});
  EXPECT_EQ(readOnly.exitCode, 2);
  EXPECT_NE(readOnly.err.find("途中で中断された変更が残っています"), std::string::npos) << readOnly.err;
  EXPECT_EQ(std::count(readOnly.out.begin(), readOnly.out.end(), '\n'), static_cast<long>(rows.size()));
  EXPECT_TRUE(fs::exists(JournalOf(zip)));

  ASSERT_EQ(::chmod(zip.c_str(), 0644), 0);
  const ProcessResult listed = Cli({"list", zip.string()});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_EQ(listed.err, "前回の変更が途中で中断されていたため、書庫を変更前の状態に戻しました。\n");
  EXPECT_EQ(ReadBytes(zip), original);
  EXPECT_FALSE(fs::exists(JournalOf(zip)));
  EXPECT_EQ(Cli({"list", zip.string()}).err, "") << "told once";
}

// The archive replaced (by rename) since the crash: its journal is another file's, never
// applied; a change is refused while it is there.
TEST(JournalCommand, AJournalOfAnotherFileIsLeftAlone) {
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  LeaveInterruptedChange(zip, 10, {0x21, 0x43});
  const fs::path replacement = dir / "new.zip";
  fs::copy_file(zip, replacement);
  fs::rename(replacement, zip);
  const Bytes now = ReadBytes(zip);

  const ProcessResult listed = Cli({"list", zip.string()});
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_NE(listed.err.find("別のファイル"), std::string::npos) << listed.err;
  const ProcessResult refused = Cli(With(kSetAll, zip));
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find(JournalOf(zip).string()), std::string::npos) << refused.err;
  EXPECT_EQ(ReadBytes(zip), now);
  EXPECT_TRUE(fs::exists(JournalOf(zip)));
}

// Under the journal's name a FIFO or a symbolic link that someone put there: never opened as a
// journal (nor waited on), reported as another file, and no change goes through it.
TEST(JournalCommand, AFifoOrLinkUnderTheJournalsNameIsNotOpened) {
  TempDir dir;
  const fs::path zip = MakeInfoZip(dir, SampleTree());
  const Bytes original = ReadBytes(zip);
  fs::create_directory(dir / "elsewhere");
  const fs::path target = dir / "elsewhere" / "file";
  WriteBytes(target, ToBytes("not ours"));
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "symbolic link");
    if (fifo) {
      ASSERT_EQ(::mkfifo(JournalOf(zip).c_str(), 0644), 0);
    } else {
      fs::create_symlink(target, JournalOf(zip));
    }
    const ProcessResult listed = Cli({"list", zip.string()});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.err.find("変更記録と同じ名前の別のファイル"), std::string::npos) << listed.err;
    const ProcessResult refused = Cli(With(kSetAll, zip));
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find(JournalOf(zip).string()), std::string::npos) << refused.err;
    EXPECT_EQ(ReadBytes(zip), original);
    EXPECT_EQ(ReadBytes(target), ToBytes("not ours"));
    fs::remove(JournalOf(zip));
  }
}

}  // namespace
}  // namespace velmor::test
