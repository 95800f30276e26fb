// Power cuts at every point of a change. A change runs once on a simulated disk, which logs
// every write, sync, and file made, removed or renamed. Then, for each point of that log, the
// disk is rebuilt in the states a power cut there may leave (any of the writes not yet synced
// kept or lost, some torn at sector boundaries, folder entries not yet synced kept as a
// prefix), the archive is opened as the next run opens it, and it must be byte for byte as
// it was or as the change makes it, with no journal beside it. A second power cut during that
// recovery, and a second open after it, must change nothing.

#include "crash_simulation.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "write/archive_file_time.h"
#include "write/entry_time_change.h"
#include "write/entry_write_batch.h"
#include "write/journaled_archive.h"
#include "write/picked_time.h"
#include "write/rollback_journal.h"
#include "write/undo_change.h"
#include "write/undo_store.h"
#include "write_test_support.h"

namespace velmor::test {
namespace {

const std::string kArchive = "archive";
const std::string kJournal = kArchive + kJournalSuffix;
const std::string kUndoKey = "/home/user/archive";
// Times the archive file has before any change: 2001-02-03 04:05:06 UTC.
const FileTimes kOldTimes{981173106, 0, 981173106, 0};

// --- archives: a few entries each, every kind of header the writer patches -----------------
Bytes SmallZip() {
  return BuildZip({{"a.txt", ToBytes("alpha\n")}, {"dir/b.txt", ToBytes("bravo\n")}, {"c.txt", ToBytes("c\n")}}).bytes;
}

// More entries than one batch of writes takes, so that the journal grows by a second
// append once it is hot, one that spans sectors and so can be torn.
Bytes ManyEntryZip() {
  std::vector<ZipFixtureEntry> entries;
  for (std::size_t i = 0; i < EntryWriteBatch::kMaxEntries + 40; ++i) {
    entries.push_back({std::to_string(i), {}});
  }
  return BuildZip(entries).bytes;
}

Bytes Lzh(int level) {
  constexpr std::uint32_t kOldUnix = 981173106;
  constexpr std::uint32_t kOldDos = 0x2A4320A3;
  std::vector<LzhFixture> entries;
  for (const std::string name : {"a.txt", "dir/b.txt", "c.txt"}) {
    LzhFixture entry;
    entry.level = level;
    entry.data = ToBytes(name + " data\n");
    entry.time = level == 2 ? kOldUnix : kOldDos;
    if (level == 0) {
      // A Unix area after the CRC, with its own time.
      entry.level0Extra = {'U', 0, 0x72, 0x0C, 0x7B, 0x3A, 0xA4, 0x81, 0xE8, 0x03, 0xE8, 0x03};
    } else {
      // Windows times (creation, last write, last access) and a Unix time.
      entry.extended = {{0x00, Bytes(2, 0)},
                        {0x41, Repeat({0x00, 0x35, 0xA4, 0xFB, 0x50, 0x90, 0xC0, 0x01}, 3)},
                        {0x54, {0x72, 0x0C, 0x7B, 0x3A}}};
    }
    if (level == 2) {
      entry.extended.push_back({0x01, NameData(name)});
    } else {
      entry.name = name;
    }
    entries.push_back(entry);
  }
  return BuildLzhArchive(entries);
}

// --- what a case runs on the disks --------------------------------------------------------
enum class Run {
  Entries,  // the time of every entry
  Touch,    // the archive file's own times
  Undo,     // the last change taken back, with the undo record on a second disk
};

struct CrashCase {
  const char* name;
  std::function<Bytes()> archive;
  bool zip;
  Run run;
  CrashSampling sampling{};
  std::size_t spread = 0;  // 0: every crash point; otherwise the ends of write runs and this many more
  // A power cut during recovery: after every state (1), or after every n-th one whose
  // recovery puts bytes back; the points of the recovery's log are spread as those of the run.
  std::size_t recoveryCutEvery = 1;
  CrashSampling recoverySampling{4, 4, 1};
  // Records are appended to the journal after its header says hot.
  bool appendsWhenHot = false;
};

void PrintTo(const CrashCase& crashCase, std::ostream* out) { *out << crashCase.name; }

const CrashCase kCases[] = {
    {"SmallZip", SmallZip, true, Run::Entries},
    {"LzhLevel0", [] { return Lzh(0); }, false, Run::Entries},
    {"LzhLevel1", [] { return Lzh(1); }, false, Run::Entries},
    {"LzhLevel2", [] { return Lzh(2); }, false, Run::Entries},
    // Each state rolls back thousands of records: few states, few cuts during recovery.
    {.name = "LargeZip",
     .archive = ManyEntryZip,
     .zip = true,
     .run = Run::Entries,
     .sampling = {10, 4, 2},
     .spread = 8,
     .recoveryCutEvery = 100,
     .recoverySampling = {4, 2, 1},
     .appendsWhenHot = true},
    {"Touch", SmallZip, true, Run::Touch},
    {"Undo", SmallZip, true, Run::Undo},
};

std::vector<std::int64_t> PositionsOf(const Bytes& archive, bool zip) {
  return zip ? CentralPositions(archive) : LzhPositions(archive);
}

// Opens the archive for a change, runs `body` on it and commits, as a command does.
void RunChange(SimDisk& folder, UndoStore* undo, const std::function<void(JournaledArchive&)>& body) {
  auto archive = folder.Open(kArchive);
  ASSERT_TRUE(archive.ok());
  ChangeSetup setup;
  setup.undo = undo;
  setup.undoKey = kUndoKey;
  auto change = JournaledArchive::Start(folder, kJournal, *archive.value(), setup);
  ASSERT_TRUE(change.ok());
  body(*change.value());
  if (::testing::Test::HasFatalFailure()) return;
  const CommitReport commit = change.value()->Commit();
  EXPECT_FALSE(commit.flushError || commit.journalKept || commit.rolledBack);
}

void ChangeEntries(JournaledArchive& change, const std::vector<std::int64_t>& positions) {
  for (const EntryOutcome& outcome : ChangeEntryTimes(change.file(), positions, PickedTestTime())) {
    EXPECT_TRUE(outcome.stored.ok()) << "entry at " << outcome.headerPos;
  }
}

void TouchArchive(JournaledArchive& change) {
  const struct timespec t = FileTimeToTimespec(MakePickedTime(PickedTestTime()).fileTime);
  ASSERT_TRUE(change.file().SetTimes(FileTimes{t.tv_sec, t.tv_nsec, t.tv_sec, t.tv_nsec}).ok());
}

// One run, logged: the disks before and after it. Disk 0 holds the archive, disk 1 the undo
// records.
struct Recording {
  std::vector<SimFolderImage> start, end;
  SimLog log;
};

void RecordRun(const CrashCase& crashCase, Recording& recording) {
  const Bytes original = crashCase.archive();
  const std::vector<std::int64_t> positions = PositionsOf(original, crashCase.zip);
  ASSERT_FALSE(positions.empty());
  recording.start = {SimFolderImage{{kArchive, SimFileImage{original, kOldTimes, {}}}}, {}};
  if (crashCase.run == Run::Undo) {
    // The change to be undone, made before the log starts.
    SimDisk folder(recording.start[0]), records(recording.start[1]);
    UndoStore store(records);
    RunChange(folder, &store, [&](JournaledArchive& change) { ChangeEntries(change, positions); });
    recording.start = {folder.Current(), records.Current()};
    ASSERT_TRUE(recording.start[1].contains(UndoStore::RecordName(kUndoKey))) << "the change was not kept";
  }
  SimDisk folder(recording.start[0], &recording.log, 0), records(recording.start[1], &recording.log, 1);
  switch (crashCase.run) {
    case Run::Entries:
      RunChange(folder, nullptr, [&](JournaledArchive& change) { ChangeEntries(change, positions); });
      break;
    case Run::Touch:
      RunChange(folder, nullptr, TouchArchive);
      break;
    case Run::Undo: {
      UndoStore store(records);
      RunChange(folder, &store, [&](JournaledArchive& change) {
        const auto plan = PlanUndo(change, store, kUndoKey);
        ASSERT_TRUE(plan.ok());
        ASSERT_TRUE(ApplyUndo(change, *plan).ok());
      });
      ASSERT_EQ(folder.Current().at(kArchive).bytes, original) << "the undo did not restore the archive";
      break;
    }
  }
  recording.end = {folder.Current(), records.Current()};
}

// The points of a log a power cut is tried at: every one, or, with `spread`, both ends of every
// run of writes to one file and `spread` points spaced evenly within the runs.
std::vector<std::size_t> CrashPoints(const SimLog& log, std::size_t spread) {
  const std::vector<SimOp>& ops = log.ops;
  std::set<std::size_t> points;
  std::vector<std::size_t> within;
  for (std::size_t k = 0; k <= ops.size(); ++k) {
    const bool inRun = spread != 0 && k > 0 && k < ops.size() && ops[k - 1].kind == SimOp::Kind::Write &&
                       ops[k].kind == SimOp::Kind::Write && ops[k - 1].disk == ops[k].disk &&
                       ops[k - 1].inode == ops[k].inode;
    if (inRun) {
      within.push_back(k);
    } else {
      points.insert(k);
    }
  }
  for (std::size_t i = 1; i <= spread && !within.empty(); ++i) {
    points.insert(within[i * (within.size() - 1) / spread]);
  }
  return {points.begin(), points.end()};
}

std::string CutPoint(const SimLog& log, std::size_t k) {
  return k == 0 ? "power cut before the first operation"
                : "power cut after operation " + std::to_string(k) + " of " + std::to_string(log.ops.size()) + ": " +
                      Describe(log.ops[k - 1]);
}

bool SameContent(const SimFileImage& a, const SimFileImage& b) { return a.bytes == b.bytes && a.times == b.times; }

class PowerCut : public ::testing::TestWithParam<CrashCase> {
 protected:
  struct Reopened {
    bool ok = false;
    RecoveryKind kind = RecoveryKind::Nothing;
    SimFolderImage folder;
  };

  // Opens the archive on a disk in `image` as the next run does, which deals with a journal
  // found beside it, and closes it.
  Reopened Reopen(const SimFolderImage& image, SimLog* log) {
    ++recoveries_;
    Reopened out;
    SimDisk disk(image, log);
    auto archive = disk.Open(kArchive);
    if (!archive) {
      ADD_FAILURE() << "the archive is gone";
      return out;
    }
    ChangeSetup setup;
    setup.write = false;
    auto opened = JournaledArchive::Start(disk, kJournal, *archive.value(), setup);
    if (!opened) {
      ADD_FAILURE() << "the open failed (journal problem " << static_cast<int>(opened.error().journal) << ")";
      return out;
    }
    out.kind = opened.value()->recovery().kind;
    EXPECT_NE(out.kind, RecoveryKind::LeftAlone) << "the journal was not taken for ours";
    const CommitReport commit = opened.value()->Commit();
    EXPECT_FALSE(commit.flushError.has_value());
    opened.value().reset();
    out.folder = disk.Current();
    out.ok = true;
    return out;
  }

  void CheckArchiveFolder(const CrashImage& cut, bool finished) {
    SCOPED_TRACE(cut.kept);
    ++states_;
    const std::size_t every = GetParam().recoveryCutEvery;
    SimLog recoveryLog;
    const Reopened first = Reopen(cut.folder, every == 1 ? &recoveryLog : nullptr);
    if (!first.ok) return;
    ++kinds_[first.kind];
    const SimFileImage& archive = first.folder.at(kArchive);
    const bool old = SameContent(archive, before_);
    const bool changed = SameContent(archive, after_);
    EXPECT_TRUE(old || changed) << "the archive is neither as it was nor as the change makes it";
    if (finished) {
      EXPECT_TRUE(changed) << "a change that had been committed was lost";
    }
    oldSeen_ += old && !changed;
    changedSeen_ += changed && !old;
    EXPECT_EQ(first.folder.size(), 1u) << "a journal was left beside the archive";

    // Opened again: nothing left to do, nothing changes.
    const Reopened again = Reopen(first.folder, nullptr);
    EXPECT_EQ(again.kind, RecoveryKind::Nothing);
    EXPECT_TRUE(again.folder == first.folder) << "a second open changed the folder";

    if (every != 1) {
      // Only where the recovery puts back bytes that the cut left changed.
      if (first.kind != RecoveryKind::RolledBack || SameContent(cut.folder.at(kArchive), archive)) return;
      if (++undone_ % every != 1) return;
      (void)Reopen(cut.folder, &recoveryLog);  // the same recovery again, logged
    }
    // A power cut during the recovery, then the next open: the same end.
    SimDisk replay(cut.folder);
    std::mt19937_64 rng(states_);
    const std::vector<std::size_t> points = CrashPoints(recoveryLog, GetParam().spread);
    std::size_t next = 0;
    for (std::size_t j = 0; j <= recoveryLog.ops.size(); ++j) {
      if (next < points.size() && points[next] == j) {
        ++next;
        SCOPED_TRACE("during recovery: " + CutPoint(recoveryLog, j));
        for (const CrashImage& second : replay.CrashImages(GetParam().recoverySampling, rng)) {
          SCOPED_TRACE(second.kept);
          const Reopened last = Reopen(second.folder, nullptr);
          EXPECT_TRUE(last.folder == first.folder) << "a recovery cut short ends elsewhere than a whole one";
          if (HasFailure()) return;
        }
      }
      if (j < recoveryLog.ops.size()) replay.Apply(recoveryLog.ops[j]);
    }
  }

  // An undo record a power cut cut short or tore must be refused as damaged; one that is
  // taken as whole is the one before or the new one, never a mix of them.
  void CheckRecordFolder(const CrashImage& cut, const Recording& recording) {
    SCOPED_TRACE(cut.kept);
    ++states_;
    SimDisk disk(cut.folder);
    UndoStore store(disk);
    const std::unique_ptr<ArchiveFile> file = store.Find(kUndoKey);
    const std::optional<UndoRecord> record = file ? ReadUndoRecord(*file) : std::nullopt;
    if (!record || record->key != kUndoKey) {
      ++damagedRecords_;
      return;
    }
    const std::string name = UndoStore::RecordName(kUndoKey);
    const Bytes& bytes = cut.folder.at(name).bytes;
    EXPECT_TRUE(bytes == recording.start[1].at(name).bytes || bytes == recording.end[1].at(name).bytes)
        << "an undo record taken as whole is neither the one before nor the new one";
  }

  ScopedTimeZone zone_{"Asia/Tokyo"};
  SimFileImage before_, after_;
  std::size_t states_ = 0, recoveries_ = 0, oldSeen_ = 0, changedSeen_ = 0, damagedRecords_ = 0, undone_ = 0;
  std::map<RecoveryKind, std::size_t> kinds_;
};

TEST_P(PowerCut, ArchiveIsAsItWasOrAsChanged) {
  const CrashCase& crashCase = GetParam();
  Recording recording;
  RecordRun(crashCase, recording);
  ASSERT_FALSE(HasFailure()) << "the run itself failed";
  before_ = recording.start[0].at(kArchive);
  after_ = recording.end[0].at(kArchive);
  ASSERT_FALSE(SameContent(before_, after_));
  ASSERT_EQ(recording.end[0].size(), 1u) << "the run left a journal";

  std::vector<std::unique_ptr<SimDisk>> disks;
  for (const SimFolderImage& image : recording.start) disks.push_back(std::make_unique<SimDisk>(image));
  const std::vector<SimOp>& ops = recording.log.ops;
  if (crashCase.appendsWhenHot) {
    // The header is written twice, as begun and as hot; records after the second.
    std::uint64_t journal = 0;
    int headers = 0;
    bool appended = false;
    for (const SimOp& op : ops) {
      if (op.disk != 0) continue;
      if (op.kind == SimOp::Kind::Create && op.name == kJournal) journal = op.inode;
      if (op.kind != SimOp::Kind::Write || op.inode != journal) continue;
      headers += op.position == 0;
      appended = appended || (headers >= 2 && op.position > 0);
    }
    ASSERT_TRUE(appended) << "no records were appended to the hot journal";
  }
  const std::vector<std::size_t> points = CrashPoints(recording.log, crashCase.spread);
  std::size_t next = 0;
  for (std::size_t k = 0; k <= ops.size(); ++k) {
    if (next < points.size() && points[next] == k) {
      ++next;
      SCOPED_TRACE(CutPoint(recording.log, k));
      std::mt19937_64 rng(k);
      for (const CrashImage& cut : disks[0]->CrashImages(crashCase.sampling, rng)) {
        CheckArchiveFolder(cut, k == ops.size());
        if (HasFailure()) return;
      }
      if (crashCase.run == Run::Undo) {
        for (const CrashImage& cut : disks[1]->CrashImages(crashCase.sampling, rng)) {
          CheckRecordFolder(cut, recording);
          if (HasFailure()) return;
        }
      }
    }
    if (k < ops.size()) disks[static_cast<std::size_t>(ops[k].disk)]->Apply(ops[k]);
  }
  // The states made reached every path of the recovery, and both ends.
  EXPECT_GT(kinds_[RecoveryKind::Nothing], 0u);
  EXPECT_GT(kinds_[RecoveryKind::Discarded], 0u);
  EXPECT_GT(kinds_[RecoveryKind::RolledBack], 0u);
  EXPECT_GT(oldSeen_, 0u);
  EXPECT_GT(changedSeen_, 0u);

  RecordProperty("crash_points", static_cast<int>(points.size()));
  RecordProperty("states", static_cast<int>(states_));
  RecordProperty("recoveries", static_cast<int>(recoveries_));
  std::cout << "[ crashes  ] " << crashCase.name << ": " << ops.size() << " operations, " << points.size()
            << " crash points, " << states_ << " states, " << recoveries_ << " recoveries (rolled back "
            << kinds_[RecoveryKind::RolledBack] << ", discarded " << kinds_[RecoveryKind::Discarded] << ")";
  if (crashCase.run == Run::Undo) std::cout << ", undo records refused as damaged " << damagedRecords_;
  std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(CrashSimulation, PowerCut, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmor::test
