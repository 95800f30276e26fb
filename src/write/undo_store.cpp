#include "write/undo_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "write/posix_durable_folder.h"
#include "write/read_caching_file.h"

namespace velmor {

namespace {

constexpr const char* kRecordSuffix = ".undo";
constexpr const char* kPartSuffix = ".part";
constexpr std::size_t kCopyBlock = 1 << 20;

bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Copies the journal into `into`: its header marked as an undo record, its records as they
// are, and the archive's path last, which a record cut short lacks.
FileStatus CopyAsRecord(ArchiveFile& journal, std::int64_t size, const std::string& key, ArchiveFile& into) {
  std::vector<std::uint8_t> block(kJournalHeaderSize);
  if (FileStatus read = journal.ReadAt(0, block); !read) return read;
  auto header = DecodeJournalHeader(block);
  if (!header) return Failure{FileFailure{FileOp::Read, 0}};
  header->state = JournalState::Undo;
  if (FileStatus written = into.WriteAt(0, EncodeJournalHeader(*header)); !written) return written;
  std::int64_t at = static_cast<std::int64_t>(kJournalHeaderSize);
  while (at < size) {
    block.resize(static_cast<std::size_t>(std::min<std::int64_t>(size - at, kCopyBlock)));
    if (FileStatus read = journal.ReadAt(at, block); !read) return read;
    if (FileStatus written = into.WriteAt(at, block); !written) return written;
    at += static_cast<std::int64_t>(block.size());
  }
  block.clear();
  const std::vector<std::uint8_t> path(key.begin(), key.end());
  AppendJournalRecord(block, header->salt, JournalRecordKind::Path, 0, path, {});
  // Not synced: a record that a crash cuts short or tears fails its CRCs or lacks the path
  // that ends it, and is refused as damaged; the change it describes is on the disk anyway.
  return into.WriteAt(at, block);
}

}  // namespace

std::filesystem::path UndoStore::UserFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == '/') return std::filesystem::path(state) / "velmor";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/") / ".local" / "state" / "velmor";
}

std::string UndoStore::RecordName(const std::string& key) {
  // FNV-1a: a short fixed name for any path, and the path itself inside to tell clashes apart.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : key) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(name) + kRecordSuffix;
}

bool UndoStore::Keep(const std::string& key, ArchiveFile& journal) {
  const std::string name = RecordName(key);
  const std::string part = name + kPartSuffix;
  const auto size = journal.Size();
  // A change too large to keep leaves no record, not even the one before: that one no longer
  // describes the archive's last change.
  if (!size || *size + static_cast<std::int64_t>(key.size()) + 64 > budget_) {
    Forget(key);
    return false;
  }
  (void)folder_.Remove(part);
  auto created = folder_.Create(part);
  if (!created) return false;
  if (!CopyAsRecord(journal, *size, key, *created.value())) {
    created.value().reset();
    (void)folder_.Remove(part);
    return false;
  }
  created.value().reset();
  // Whole or not there: the record appears under its name only once it is complete.
  if (!folder_.Rename(part, name)) {
    (void)folder_.Remove(part);
    return false;
  }
  Prune(name);
  return true;
}

std::unique_ptr<ArchiveFile> UndoStore::Find(const std::string& key) {
  auto opened = folder_.OpenForReading(RecordName(key));
  if (!opened) return nullptr;
  return std::move(opened.value());
}

void UndoStore::Forget(const std::string& key) {
  if (folder_.Remove(RecordName(key))) (void)folder_.Sync();
}

void UndoStore::Prune(const std::string& kept) {
  struct Held {
    std::string name;
    std::int64_t size = 0;
    FileTimes times;
  };
  std::vector<Held> records;
  for (const std::string& name : folder_.Names()) {
    if (!EndsWith(name, kRecordSuffix)) continue;
    auto opened = folder_.OpenForReading(name);
    if (!opened) continue;
    const auto size = opened.value()->Size();
    const auto times = opened.value()->Times();
    records.push_back({name, size ? *size : 0, times ? *times : FileTimes{}});
  }
  // Newest first; the one just kept before all others.
  std::sort(records.begin(), records.end(), [&](const Held& a, const Held& b) {
    if ((a.name == kept) != (b.name == kept)) return a.name == kept;
    if (a.times.modificationSeconds != b.times.modificationSeconds) {
      return a.times.modificationSeconds > b.times.modificationSeconds;
    }
    return a.times.modificationNanoseconds > b.times.modificationNanoseconds;
  });
  std::int64_t total = 0;
  bool removed = false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    total += records[i].size;
    if (i > 0 && (total > budget_ || i >= kMaxRecords)) {
      removed = folder_.Remove(records[i].name).ok() || removed;
    }
  }
  if (removed) (void)folder_.Sync();
}

UserUndoStore::UserUndoStore() {
  auto folder = PosixDurableFolder::Open(UndoStore::UserFolder(), true, 0600);
  if (!folder) return;
  folder_ = std::move(folder.value());
  store_ = std::make_unique<UndoStore>(*folder_);
}

UserUndoStore::~UserUndoStore() = default;

std::string UndoKeyOf(const std::filesystem::path& archive) {
  return std::filesystem::absolute(archive).lexically_normal().string();
}

bool HasUndoRecord(UndoStore& store, const std::filesystem::path& archive) {
  const std::string key = UndoKeyOf(archive);
  const std::unique_ptr<ArchiveFile> file = store.Find(key);
  if (!file) return false;
  const auto record = ReadUndoRecord(*file);
  return record && record->key == key;
}

std::optional<UndoRecord> ReadUndoRecord(ArchiveFile& file) {
  const auto size = file.Size();
  if (!size) return std::nullopt;
  ReadCachingFile cached(file, *size);
  JournalReader reader(cached);
  if (!reader.header() || reader.header()->state != JournalState::Undo) return std::nullopt;
  UndoRecord record;
  record.header = *reader.header();
  std::int64_t offset = static_cast<std::int64_t>(kJournalHeaderSize);
  std::int64_t next = 0;
  while (auto one = reader.ReadAt(offset, next)) {
    if (one->kind == JournalRecordKind::Path) {
      // The path comes last: a record that goes on after it, or stops before it, is not whole.
      if (next != *size) return std::nullopt;
      record.key.assign(one->oldBytes.begin(), one->oldBytes.end());
      return record;
    }
    record.offsets.push_back(offset);
    offset = next;
  }
  return std::nullopt;
}

}  // namespace velmor
