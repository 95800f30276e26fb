#pragma once
// TZipThread: reads one archive from its first byte to its end in 4000-byte chunks, finds
// ZIP and LZH headers by their signatures (so self-extracting archives list too), and
// reports every entry it accepts. A ZIP archive whose end record checks out is listed from
// its central directory instead, where that gives exactly what the full scan would
// (scan/zip_directory_walk.h). It runs synchronously on the calling thread; the window
// runs it on a worker of its own and carries the notifications over.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/code_page.h"
#include "core/file_failure.h"
#include "core/file_identity.h"
#include "core/result.h"
#include "core/zip_header.h"
#include "scan/byte_source.h"
#include "scan/chunk_reader.h"
#include "scan/scan_mode.h"

namespace velmor {

class TZipThread;

// Called once per entry, in scan order. The record is the scanner's own and valid only
// during the call: copy what you keep.
using TZipItemEvent = std::function<void(TZipThread& sender, const TZipHeader& header)>;
// Called after every step with the position reached, in percent of the file's size: cut
// toward zero, not capped (a skip past the end gives more than 100). A listing from the
// central directory counts its position in the directory instead, up to 100.
using TZipProgressEvent = std::function<void(TZipThread& sender, int percent)>;

struct ScanOutcome {
  std::int64_t entriesReported = 0;
  bool stoppedEarly = false;            // RequestStop ended it before the end of the file
  ScanMode mode = ScanMode::Undecided;  // where the scan ended up
  // The file that was read (Execute): a change later writes only into this same file.
  std::optional<FileIdentity> file;
  // A read of the file failed: the scan ended there, and the entries reported are those
  // found before it, not the whole archive.
  std::optional<ReadFailure> readError;
  // Listed from the central directory, not by reading every byte.
  bool fromDirectory = false;
  // Central records that the end of the file cuts off (in their fixed part, name, extra field
  // or comment): not listed, and a sign of a file cut short.
  std::int64_t recordsCutOff = 0;
};

enum class ScanError { CannotOpen };

struct ScanFailure {
  ScanError error = ScanError::CannotOpen;
  FileFailure file;  // the failing open: errno, or a folder, a device, a FIFO or a socket
};

class TZipThread {
 public:
  static constexpr std::size_t kChunkSize = 4000;
  // A full chunk without a match moves on by this much, so that a signature cut by the
  // chunk's end is found whole in the next one.
  static constexpr std::size_t kNoMatchAdvance = kChunkSize - 3;

  std::string FFileName;
  TZipItemEvent FOnItem;          // unset: not called
  TZipProgressEvent FOnProgress;  // unset: not called
  // The code page of LZH names: which bytes are separators ("\", 0xFF) and which are the
  // second byte of a double-byte character.
  CodePage FCodePage = CodePage::Default();
  // Read-ahead window sizes; tests shrink them to make every window edge show.
  std::size_t FReadAheadSize = ChunkReader::kDefaultAheadSize;
  std::size_t FSideReadSize = ChunkReader::kDefaultSideSize;
  // Reads every byte even where the central directory would give the same listing: tests
  // and the fuzzer compare the two ways.
  bool FFullScanOnly = false;

  // Opens FFileName read-only and scans it; fails only when it cannot be opened.
  Result<ScanOutcome, ScanFailure> Execute();
  // Scans the given bytes; FFileName still chooses the starting mode.
  ScanOutcome ExecuteOn(ByteSource& source);

  // Asks a running scan to end: it stops before its next step and makes no further
  // notification. May be called from any thread, also from a handler.
  void RequestStop() noexcept { stopRequested_.store(true, std::memory_order_relaxed); }
  bool StopRequested() const noexcept { return stopRequested_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> stopRequested_{false};
};

}  // namespace velmor
