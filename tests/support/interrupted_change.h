#pragma once
// An archive as a crash leaves it in the middle of a change: new bytes written at `position`
// and the synced journal of the change beside it, never removed. Header-only, for the tests
// that link the writer.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "write/journaled_file.h"
#include "write/posix_archive_file.h"
#include "write/posix_durable_folder.h"
#include "write/rollback_journal.h"

namespace velmor::test {

inline void LeaveInterruptedChange(const std::filesystem::path& archive, std::int64_t position,
                                   const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path absolute = std::filesystem::absolute(archive);
  auto folder = PosixDurableFolder::Open(absolute.parent_path());
  ASSERT_TRUE(folder.ok());
  auto file = PosixArchiveFile::Open(absolute);
  ASSERT_TRUE(file.ok());
  const auto size = file.value()->Size();
  ASSERT_TRUE(size.ok());
  auto journal = RollbackJournal::Begin(*folder.value(), JournalNameFor(absolute), *file.value()->Identity(), *size);
  ASSERT_TRUE(journal.ok());
  JournaledFile journaled(*file.value(), journal.value().get());
  ASSERT_TRUE(journaled.WriteAt(position, bytes).ok());
  ASSERT_TRUE(file.value()->Close().ok());
}

}  // namespace velmor::test
