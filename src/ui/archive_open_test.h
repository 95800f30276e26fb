#pragma once
// The test an archive passes before it is listed: it can be opened for reading and writing
// (so that a change can be made later), and it is a regular file. Other programs may keep
// it open meanwhile; it is closed again at once.

#include <filesystem>
#include <optional>

#include "core/calendar.h"
#include "write/archive_file.h"

namespace velmor::ui {

// Nothing when the file opens and closes for reading and writing; else what failed.
std::optional<FileFailure> TestOpenForWriting(const std::filesystem::path& path);

// The file's own last modification time, local; 0 when it cannot be read.
TDateTime ArchiveLastWriteTime(const std::filesystem::path& path);

}  // namespace velmor::ui
