#pragma once
// The last finished change of each archive, kept in the user's state folder so that it can
// be taken back: a copy of the change's journal (the archive's identity, and every range
// with its old and new bytes) under a name made from the archive's path, with that path
// as its last record. Bounded in all: the oldest records go first.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "write/durable_folder.h"
#include "write/journal_format.h"

namespace velmor {

class UndoStore {
 public:
  // All records together stay within this; a change whose journal alone is larger keeps none.
  static constexpr std::int64_t kDefaultBudget = 64ll << 20;
  static constexpr std::size_t kMaxRecords = 1000;

  explicit UndoStore(DurableFolder& folder, std::int64_t budget = kDefaultBudget) : folder_(folder), budget_(budget) {}

  // $XDG_STATE_HOME/velmor, or ~/.local/state/velmor, made when missing.
  static std::filesystem::path UserFolder();

  // Keeps the finished change whose journal is `journal` as the record of the archive `key`
  // (its absolute path), in place of the one before. Says whether it was kept.
  bool Keep(const std::string& key, ArchiveFile& journal);
  // The record of the archive, open for reading; nothing when there is none.
  std::unique_ptr<ArchiveFile> Find(const std::string& key);
  // Drops the record of the archive.
  void Forget(const std::string& key);

  static std::string RecordName(const std::string& key);

 private:
  void Prune(const std::string& kept);

  DurableFolder& folder_;
  std::int64_t budget_;
};

// The user's undo records; no store when the state folder cannot be made or opened (a change
// then goes on, and cannot be undone).
class UserUndoStore {
 public:
  UserUndoStore();
  ~UserUndoStore();
  UndoStore* get() { return store_.get(); }

 private:
  std::unique_ptr<DurableFolder> folder_;
  std::unique_ptr<UndoStore> store_;
};

// The archive's name among the undo records: its absolute path.
std::string UndoKeyOf(const std::filesystem::path& archive);

// Whether a whole undo record of the archive is kept.
bool HasUndoRecord(UndoStore& store, const std::filesystem::path& archive);

// A record read back and checked whole: its header, the path it was kept for, and the offsets
// of its range records. Nothing when it is damaged or cut short.
struct UndoRecord {
  JournalHeader header;
  std::string key;
  std::vector<std::int64_t> offsets;  // of the Bytes and Times records, in the order written
};
std::optional<UndoRecord> ReadUndoRecord(ArchiveFile& record);

}  // namespace velmor
