#pragma once
// The writes of many entries handed to the file together (ArchiveFile::WriteEach), so that a
// change of every entry costs a few system calls rather than two per entry. Entries are still
// planned one by one, each on the bytes as they would be once the entries before it are
// written: a read of bytes that a waiting write will change sends the batch first. Each entry
// keeps its own outcome: a failed write puts back that entry's patches only.

#include <cstdint>
#include <map>
#include <vector>

#include "write/archive_file.h"
#include "write/entry_rewrite.h"
#include "write/entry_time_change.h"

namespace velmor {

class EntryWriteBatch {
 public:
  static constexpr std::size_t kMaxEntries = 4096;  // bounds the memory the plans hold

  // The outcomes of the entries added are filled into `outcomes` when the batch is sent.
  EntryWriteBatch(ArchiveFile& file, std::vector<EntryOutcome>& outcomes)
      : file_(file), outcomes_(outcomes), guard_(*this) {}
  ~EntryWriteBatch() { Send(); }
  EntryWriteBatch(const EntryWriteBatch&) = delete;
  EntryWriteBatch& operator=(const EntryWriteBatch&) = delete;

  // The file to plan through: it sends the batch before a read or write that touches bytes
  // a waiting write will change.
  ArchiveFile& file() { return guard_; }

  // Queues the plan of the entry whose outcome is outcomes[index]; sends the batch when it is full.
  void Add(std::size_t index, EntryRewrite&& plan);

  // Writes every waiting entry: first patch of each, then the second of those whose first was
  // written, and so on; then puts back, last first, the patches of every entry whose write failed.
  void Send();

 private:
  class Guard final : public ArchiveFile {
   public:
    explicit Guard(EntryWriteBatch& batch) : batch_(batch) {}
    FileStatus Seek(std::int64_t position) override;
    FileStatus Read(std::span<std::uint8_t> into) override;
    FileStatus Write(std::span<const std::uint8_t> bytes) override;
    FileStatus Flush() override;
    Result<std::int64_t, FileFailure> Size() override { return batch_.file_.Size(); }
    std::optional<FileIdentity> Identity() const override { return batch_.file_.Identity(); }
    FileStatus ReadAt(std::int64_t position, std::span<std::uint8_t> into) override;
    FileStatus WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) override;

   private:
    EntryWriteBatch& batch_;
  };

  struct Waiting {
    std::size_t index = 0;
    EntryRewrite plan;
  };

  bool Touches(std::int64_t position, std::size_t size) const;
  void Hold(std::int64_t position, std::size_t size);
  void Finish(const Waiting& entry, std::size_t failedPatch, const FileFailure& error);

  ArchiveFile& file_;
  std::vector<EntryOutcome>& outcomes_;
  Guard guard_;
  std::vector<Waiting> waiting_;
  std::map<std::int64_t, std::int64_t> held_;  // start -> end of the bytes waiting writes change, merged
  // Send's working lists, kept between batches.
  std::vector<std::size_t> failedPatch_;  // per waiting entry: the patch whose write failed
  std::vector<FileFailure> errors_;       // per waiting entry: why
  std::vector<PositionedWrite> writes_;   // of one round
  std::vector<std::size_t> writers_;      // the waiting entry of each write
};

}  // namespace velmor
