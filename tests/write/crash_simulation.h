#pragma once
// A disk in memory that knows what a power cut may keep. Every file has its durable bytes
// (what the last sync put on the disk) and the writes made since, which a power cut keeps in
// any number and order, each whole or torn at sector boundaries. Files made, removed and
// renamed since the folder's last sync survive as a prefix of their order, as a file system
// that journals its metadata commits them. Every change of state is logged, so that a run can
// be recorded once and the disk rebuilt as it stood after any operation of it.

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "write/archive_file.h"
#include "write/durable_folder.h"

namespace velmor::test {

inline constexpr std::int64_t kSimSectorSize = 512;

// One file as a power cut left it, or as a test starts it.
struct SimFileImage {
  Bytes bytes;
  FileTimes times;
  FileIdentity identity;  // zero: the disk gives the file one
  bool operator==(const SimFileImage&) const = default;
};
using SimFolderImage = std::map<std::string, SimFileImage>;

// One operation that changed what a disk holds or will hold. Reads change nothing and are not
// logged.
struct SimOp {
  enum class Kind { Write, SetTimes, Flush, Create, Remove, Rename, Sync };
  Kind kind = Kind::Write;
  int disk = 0;             // which disk of the log
  std::uint64_t inode = 0;  // Write, SetTimes, Flush, Create
  std::int64_t position = 0;
  Bytes bytes;
  FileTimes times;
  std::string name;  // Create, Remove, Rename (from)
  std::string to;    // Rename
};
std::string Describe(const SimOp& op);

// The operations of one run, over one or more disks, in the order they were made.
struct SimLog {
  std::vector<SimOp> ops;
};

// How many of the states a power cut may leave are made.
struct CrashSampling {
  std::size_t everySubsetUpTo = 10;  // pending writes of all files: up to this many, every subset
  std::size_t sampled = 200;         // otherwise this many picked at random
  std::size_t tearsPerWrite = 3;     // a write across sectors: this many torn at random, besides the set forms
};

// A state a power cut may leave, with what was kept of the operations still pending.
struct CrashImage {
  SimFolderImage folder;
  std::string kept;
};

class SimDisk final : public DurableFolder {
 public:
  // Starts with every file of `image` on the disk. Operations are appended to `log`, marked
  // with `index`, when it is given.
  explicit SimDisk(const SimFolderImage& image = {}, SimLog* log = nullptr, int index = 0);
  SimDisk(const SimDisk&) = delete;
  SimDisk& operator=(const SimDisk&) = delete;

  Result<std::unique_ptr<ArchiveFile>, FileFailure> Create(const std::string& name) override;
  Result<std::unique_ptr<ArchiveFile>, FileFailure> Open(const std::string& name) override;
  Result<std::unique_ptr<ArchiveFile>, FileFailure> OpenForReading(const std::string& name) override;
  FileStatus Remove(const std::string& name) override;
  FileStatus Rename(const std::string& from, const std::string& to) override;
  std::vector<std::string> Names() override;
  FileStatus Sync() override;

  // Makes the change an operation recorded on a disk of the same starting image made.
  void Apply(const SimOp& op);
  // The folder as the running program sees it.
  SimFolderImage Current() const;
  // The distinct states a power cut now may leave; `rng` picks the samples.
  std::vector<CrashImage> CrashImages(const CrashSampling& sampling, std::mt19937_64& rng) const;

 private:
  friend class SimFile;
  struct Pending {
    bool times = false;  // a change of the file's times, not of its bytes
    std::int64_t position = 0;
    Bytes bytes;
    FileTimes newTimes;
  };
  struct Inode {
    FileIdentity identity;
    Bytes durable, current;
    FileTimes durableTimes, currentTimes;
    std::vector<Pending> pending;  // since the file's last sync
  };
  // What becomes of one pending write: lost, kept whole, or only the sectors marked.
  struct Fate {
    bool kept = false;
    std::vector<bool> sectors;  // empty: whole
  };
  struct Item {
    std::uint64_t inode = 0;
    std::size_t index = 0;
    std::size_t sectors = 1;  // how many sectors the write touches
  };

  Result<std::unique_ptr<ArchiveFile>, FileFailure> OpenFile(const std::string& name, bool writable);
  void Record(SimOp op);
  void WriteBytes(std::uint64_t inode, std::int64_t position, std::span<const std::uint8_t> bytes);
  std::vector<Item> PendingItems() const;
  CrashImage Build(const std::vector<Item>& items, const std::vector<Fate>& fates, std::size_t folderOps) const;

  SimLog* log_;
  int index_;
  std::uint64_t nextInode_ = 1;
  std::map<std::uint64_t, Inode> inodes_;  // every file ever made, named or not
  std::map<std::string, std::uint64_t> names_, durableNames_;
  std::vector<SimOp> pendingFolder_;  // since the folder's last sync
};

}  // namespace velmor::test
