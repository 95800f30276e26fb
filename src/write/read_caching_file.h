#pragma once
// Serves the writer's many small header reads from a few windows of the file, so that a
// change of every entry does not cost a system call per field. The entries are visited in
// file order, so one window follows the central directory and another the local headers.
// Writes go straight through, one for one (or as the file's own batch), so every write still reports its own failure;
// the windows take the bytes written, and forget a range whose write failed.

#include <array>
#include <cstdint>
#include <vector>

#include "write/archive_file.h"

namespace velmor {

class ReadCachingFile final : public ArchiveFile {
 public:
  static constexpr std::size_t kWindowSize = 64 * 1024;
  static constexpr std::size_t kWindowCount = 4;

  // `fileSize` is the file's length when it was opened: windows are never filled past it,
  // and a read that reaches beyond it goes to the file itself. Windows larger than this
  // were slower for a listing's reads in file order: their bytes fall out of the cache
  // before they are used.
  ReadCachingFile(ArchiveFile& file, std::int64_t fileSize) : file_(file), fileSize_(fileSize) {}
  ReadCachingFile(const ReadCachingFile&) = delete;
  ReadCachingFile& operator=(const ReadCachingFile&) = delete;

  FileStatus Seek(std::int64_t position) override;
  FileStatus Read(std::span<std::uint8_t> into) override;
  FileStatus Write(std::span<const std::uint8_t> bytes) override;
  FileStatus Flush() override { return file_.Flush(); }
  Result<std::int64_t, FileFailure> Size() override { return file_.Size(); }
  std::optional<FileIdentity> Identity() const override { return file_.Identity(); }
  Result<FileTimes, FileFailure> Times() override { return file_.Times(); }
  FileStatus SetTimes(const FileTimes& times) override { return file_.SetTimes(times); }
  FileStatus ReadAt(std::int64_t position, std::span<std::uint8_t> into) override;
  FileStatus WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) override;
  std::vector<FileStatus> WriteEach(std::span<const PositionedWrite> writes) override;

 private:
  struct Window {
    std::int64_t start = 0;
    std::int64_t end = 0;             // start == end: holds nothing
    std::vector<std::uint8_t> bytes;  // [start, end) at the front; kept at its size between fills
    std::uint64_t lastUse = 0;

    std::size_t length() const { return static_cast<std::size_t>(end - start); }
    bool Holds(std::int64_t position, std::size_t size) const {
      return position >= start && position + static_cast<std::int64_t>(size) <= end && start != end;
    }
  };
  // The window that holds the range, filled from the file when none does, made the one
  // last used; null when the file is to answer itself.
  Window* Switch(std::int64_t position, std::size_t size);
  void Forget(std::int64_t position, std::size_t size);
  void Take(std::int64_t position, std::span<const std::uint8_t> bytes);

  ArchiveFile& file_;
  std::int64_t fileSize_;
  std::array<Window, kWindowCount> windows_;
  // Records read in file order mostly come from the window just used; an empty window at
  // first, which holds nothing.
  Window* lastHit_ = &windows_[0];
  std::uint64_t uses_ = 0;
  std::int64_t streamPosition_ = 0;  // for Seek/Read/Write, which no window serves
};

}  // namespace velmor
