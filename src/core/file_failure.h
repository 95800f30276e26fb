#pragma once
// A file operation that failed: which one, and the system's reason. The writer says this of
// every call it makes, the scanner of its open; the texts a user reads come from src/text.

namespace velmor {

enum class FileOp { Open, Lock, Seek, Read, Write, Flush, Close, SetTimes, Remove, Rename };

struct FileFailure {
  FileOp op = FileOp::Open;
  int systemError = 0;          // errno of the failed call; 0 when a read or write came up short
  bool notRegularFile = false;  // the open found a folder, a device, a FIFO or a socket
  bool CameShort() const { return systemError == 0 && !notRegularFile; }
};

// Refused unopened: a folder, a device, a FIFO or a socket is never an archive.
inline FileFailure NotRegularFileFailure() { return FileFailure{FileOp::Open, 0, true}; }

}  // namespace velmor
