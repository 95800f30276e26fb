/*
 * Simulates folders in memory in which contents and names each have a current state, seen by
 * running code, and a durable one, with the changes between them held as pending. SimFile passes
 * its changes to its SimDisk, which applies them at once and appends them to a log if it has one.
 * Flushing a file settles that file's contents and times, while Sync settles the names; neither
 * does the other's work. CrashImages chooses which pending changes survive, and Build lays them
 * over the durable state to make a folder that a crash could leave.
 */
#include "crash_simulation.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <string_view>

namespace velmor::test {

namespace {

constexpr std::uint64_t kSimDevice = 0x51D15C;

FileIdentity SimIdentity(std::uint64_t inode) { return FileIdentity{kSimDevice, inode, 0, 0}; }

// A write past the end grows the file and fills the gap with zeros: 4 bytes at 20 in a file of 10
// give 24 bytes, of which 10 to 19 are zero. The position must not be negative; SimFile checks
// that before it gets here.
void WriteInto(Bytes& file, std::int64_t position, const std::uint8_t* bytes, std::size_t size) {
  const std::size_t at = static_cast<std::size_t>(position);
  if (file.size() < at + size) file.resize(at + size);
  std::copy(bytes, bytes + size, file.begin() + static_cast<std::ptrdiff_t>(at));
}

// Counts from the last byte written, not from the end, so a write that stops on a boundary does
// not count the next sector. If sectors had 512 bytes, 2 bytes at 510 would touch one and 4 bytes
// at 510 two. An empty write counts as one, which keeps it from being torn.
std::size_t SectorsTouched(std::int64_t position, std::size_t size) {
  if (size == 0) return 1;
  const std::int64_t last = position + static_cast<std::int64_t>(size) - 1;
  return static_cast<std::size_t>(last / kSimSectorSize - position / kSimSectorSize + 1);
}

// The shifts of the running hash make the result depend on the order of the parts, which a plain
// xor would not.
void Mix(std::size_t& hash, std::size_t more) { hash ^= more + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2); }

// Covers names, contents and times but not the identity, so folders that differ only in inode
// numbers count as the same crash result.
std::size_t HashOf(const SimFolderImage& folder) {
  std::size_t hash = folder.size();
  for (const auto& [name, file] : folder) {
    Mix(hash, std::hash<std::string>{}(name));
    Mix(hash, std::hash<std::string_view>{}(
                  std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size())));
    Mix(hash, static_cast<std::size_t>(file.times.accessSeconds ^ file.times.accessNanoseconds));
    Mix(hash, static_cast<std::size_t>(file.times.modificationSeconds ^ file.times.modificationNanoseconds));
  }
  return hash;
}

}  // namespace

std::string Describe(const SimOp& op) {
  const std::string file = "#" + std::to_string(op.inode);
  const std::string on = "disk " + std::to_string(op.disk) + ": ";
  switch (op.kind) {
    case SimOp::Kind::Write:
      return on + "write " + file + " at " + std::to_string(op.position) + ", " + std::to_string(op.bytes.size()) +
             " bytes";
    case SimOp::Kind::SetTimes:
      return on + "set times of " + file;
    case SimOp::Kind::Flush:
      return on + "sync " + file;
    case SimOp::Kind::Create:
      return on + "create " + op.name + " (" + file + ")";
    case SimOp::Kind::Remove:
      return on + "remove " + op.name;
    case SimOp::Kind::Rename:
      return on + "rename " + op.name + " to " + op.to;
    case SimOp::Kind::Sync:
      return on + "sync the folder";
  }
  return on + "?";
}

// A file of the disk, open for reading and writing or for reading only.
class SimFile final : public ArchiveFile {
 public:
  SimFile(SimDisk& disk, std::uint64_t inode, bool writable) : disk_(disk), inode_(inode), writable_(writable) {}

  FileStatus Seek(std::int64_t position) override {
    if (position < 0) return Failure{FileFailure{FileOp::Seek, EINVAL}};
    position_ = position;
    return Done{};
  }
  // The position moves only after a full read. A short one leaves it in place, although the buffer
  // may already be partly filled.
  FileStatus Read(std::span<std::uint8_t> into) override {
    const FileStatus read = ReadAt(position_, into);
    if (read) position_ += static_cast<std::int64_t>(into.size());
    return read;
  }
  FileStatus Write(std::span<const std::uint8_t> bytes) override {
    const FileStatus written = WriteAt(position_, bytes);
    if (written) position_ += static_cast<std::int64_t>(bytes.size());
    return written;
  }
  // The start is clamped to the file's size, so a read beyond the end copies nothing. A short read
  // copies what there is and then fails with system error 0: 8 bytes from position 6 of a 10-byte
  // file copy 4. That 0 tells the end of the file from an error of the system.
  FileStatus ReadAt(std::int64_t position, std::span<std::uint8_t> into) override {
    if (position < 0) return Failure{FileFailure{FileOp::Seek, EINVAL}};
    const Bytes& bytes = inode().current;
    const std::size_t at = std::min(static_cast<std::size_t>(position), bytes.size());
    const std::size_t have = std::min(into.size(), bytes.size() - at);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), have, into.begin());
    if (have < into.size()) return Failure{FileFailure{FileOp::Read, 0}};
    return Done{};
  }
  // The position is checked before the access mode, so a negative one is a Seek failure even on a
  // file opened for reading only.
  FileStatus WriteAt(std::int64_t position, std::span<const std::uint8_t> bytes) override {
    if (position < 0) return Failure{FileFailure{FileOp::Seek, EINVAL}};
    if (!writable_) return Failure{FileFailure{FileOp::Write, EBADF}};
    disk_.WriteBytes(inode_, position, bytes);
    return Done{};
  }
  // Works on the inode, not on this handle: writes made through other handles to the same file
  // become durable too.
  FileStatus Flush() override {
    SimOp op;
    op.kind = SimOp::Kind::Flush;
    op.inode = inode_;
    disk_.Record(std::move(op));
    return Done{};
  }
  Result<std::int64_t, FileFailure> Size() override { return static_cast<std::int64_t>(inode().current.size()); }
  std::optional<FileIdentity> Identity() const override { return disk_.inodes_.at(inode_).identity; }
  Result<FileTimes, FileFailure> Times() override { return inode().currentTimes; }
  // The new times are pending like a write, so a crash can keep them without the contents or the
  // contents without them.
  FileStatus SetTimes(const FileTimes& times) override {
    SimOp op;
    op.kind = SimOp::Kind::SetTimes;
    op.inode = inode_;
    op.times = times;
    disk_.Record(std::move(op));
    return Done{};
  }

 private:
  // Looked up by number at each call. A handle therefore follows its file through a rename and
  // still works after a remove, which takes away only the name.
  SimDisk::Inode& inode() { return disk_.inodes_.at(inode_); }

  // A reference, so the disk must outlive each file opened on it.
  SimDisk& disk_;
  std::uint64_t inode_;
  bool writable_;
  std::int64_t position_ = 0;
};

SimDisk::SimDisk(const SimFolderImage& image, SimLog* log, int index) : log_(log), index_(index) {
  // A pass of its own, so that files without an inode number get one above those of the whole
  // image, also of files that come later in it. Even an image of unnumbered files raises the
  // counter to at least 1, so 0 stays free to mean "no number".
  for (const auto& [name, file] : image) nextInode_ = std::max(nextInode_, file.identity.inode + 1);
  for (const auto& [name, file] : image) {
    Inode inode;
    inode.identity = file.identity.inode != 0 ? file.identity : SimIdentity(nextInode_++);
    // What the image holds counts as already on the disk: both states start equal and nothing is
    // pending.
    inode.durable = inode.current = file.bytes;
    inode.durableTimes = inode.currentTimes = file.times;
    names_[name] = inode.identity.inode;
    inodes_[inode.identity.inode] = std::move(inode);
  }
  durableNames_ = names_;
}

// Sets the disk number itself, so callers need not. The operation is applied first because the log
// then takes it by move.
void SimDisk::Record(SimOp op) {
  op.disk = index_;
  Apply(op);
  if (log_ != nullptr) log_->ops.push_back(std::move(op));
}

// The one operation made most, in runs of thousands: no SimOp unless it is logged.
void SimDisk::WriteBytes(std::uint64_t inode, std::int64_t position, std::span<const std::uint8_t> bytes) {
  // Must have the same effect as the Write case of Apply, or a write would behave differently
  // depending on how it came in.
  Inode& file = inodes_.at(inode);
  WriteInto(file.current, position, bytes.data(), bytes.size());
  // Holds its own copy of the bytes, since the caller's buffer may be gone by the time a crash
  // image is built.
  file.pending.push_back({false, position, Bytes(bytes.begin(), bytes.end()), {}});
  if (log_ == nullptr) return;
  SimOp op;
  op.kind = SimOp::Kind::Write;
  op.disk = index_;
  op.inode = inode;
  op.position = position;
  op.bytes.assign(bytes.begin(), bytes.end());
  log_->ops.push_back(std::move(op));
}

// Changes the disk without logging; Record is the way in that logs as well.
void SimDisk::Apply(const SimOp& op) {
  switch (op.kind) {
    case SimOp::Kind::Write: {
      Inode& file = inodes_.at(op.inode);
      WriteInto(file.current, op.position, op.bytes.data(), op.bytes.size());
      file.pending.push_back({false, op.position, op.bytes, {}});
      break;
    }
    case SimOp::Kind::SetTimes: {
      Inode& file = inodes_.at(op.inode);
      file.currentTimes = op.times;
      file.pending.push_back({true, 0, {}, op.times});
      break;
    }
    // The file's name is not settled here: a file that was created and flushed can still be
    // missing after a crash until the folder is synced.
    case SimOp::Kind::Flush: {
      Inode& file = inodes_.at(op.inode);
      file.durable = file.current;
      file.durableTimes = file.currentTimes;
      file.pending.clear();
      break;
    }
    // The durable contents start empty, so a crash that keeps the name but loses the writes leaves
    // an empty file. The counter moves here and not in Create, so that it also stays ahead of an
    // operation applied directly.
    case SimOp::Kind::Create:
      inodes_[op.inode] = Inode{SimIdentity(op.inode), {}, {}, {}, {}, {}};
      nextInode_ = std::max(nextInode_, op.inode + 1);
      names_[op.name] = op.inode;
      pendingFolder_.push_back(op);
      break;
    // Only the name goes. The inode stays, because the durable names may still lead to it after a
    // crash.
    case SimOp::Kind::Remove:
      names_.erase(op.name);
      pendingFolder_.push_back(op);
      break;
    // The number is read before the old name is erased, which also lets a file be renamed to its
    // own name. A file already at the target loses its name, as with POSIX rename.
    case SimOp::Kind::Rename: {
      const std::uint64_t inode = names_.at(op.name);
      names_.erase(op.name);
      names_[op.to] = inode;
      pendingFolder_.push_back(op);
      break;
    }
    // Settles names alone: a name can be durable while its file's writes are still pending.
    case SimOp::Kind::Sync:
      durableNames_ = names_;
      pendingFolder_.clear();
      break;
  }
}

// An existing name is refused, never emptied. The new inode's number is read back through the
// name, since the operation itself has been moved away.
Result<std::unique_ptr<ArchiveFile>, FileFailure> SimDisk::Create(const std::string& name) {
  if (names_.contains(name)) return Failure{FileFailure{FileOp::Open, EEXIST}};
  SimOp op;
  op.kind = SimOp::Kind::Create;
  op.inode = nextInode_;
  op.name = name;
  Record(std::move(op));
  return std::unique_ptr<ArchiveFile>(new SimFile(*this, names_.at(name), true));
}

Result<std::unique_ptr<ArchiveFile>, FileFailure> SimDisk::OpenFile(const std::string& name, bool writable) {
  const auto found = names_.find(name);
  if (found == names_.end()) return Failure{FileFailure{FileOp::Open, ENOENT}};
  return std::unique_ptr<ArchiveFile>(new SimFile(*this, found->second, writable));
}

Result<std::unique_ptr<ArchiveFile>, FileFailure> SimDisk::Open(const std::string& name) {
  return OpenFile(name, true);
}

Result<std::unique_ptr<ArchiveFile>, FileFailure> SimDisk::OpenForReading(const std::string& name) {
  return OpenFile(name, false);
}

FileStatus SimDisk::Remove(const std::string& name) {
  if (!names_.contains(name)) return Failure{FileFailure{FileOp::Remove, ENOENT}};
  SimOp op;
  op.kind = SimOp::Kind::Remove;
  op.name = name;
  Record(std::move(op));
  return Done{};
}

FileStatus SimDisk::Rename(const std::string& from, const std::string& to) {
  if (!names_.contains(from)) return Failure{FileFailure{FileOp::Rename, ENOENT}};
  SimOp op;
  op.kind = SimOp::Kind::Rename;
  op.name = from;
  op.to = to;
  Record(std::move(op));
  return Done{};
}

std::vector<std::string> SimDisk::Names() {
  std::vector<std::string> names;
  for (const auto& [name, inode] : names_) names.push_back(name);
  return names;
}

FileStatus SimDisk::Sync() {
  SimOp op;
  op.kind = SimOp::Kind::Sync;
  Record(std::move(op));
  return Done{};
}

// The folder as it stands without a crash. A new SimDisk made from this image takes all of it as
// durable.
SimFolderImage SimDisk::Current() const {
  SimFolderImage folder;
  for (const auto& [name, id] : names_) {
    const Inode& inode = inodes_.at(id);
    folder[name] = SimFileImage{inode.current, inode.currentTimes, inode.identity};
  }
  return folder;
}

std::vector<SimDisk::Item> SimDisk::PendingItems() const {
  // Only files that some state of the folder names: a removed file's writes go nowhere.
  std::set<std::uint64_t> named;
  for (const auto& [name, id] : durableNames_) named.insert(id);
  // A rename adds nothing here: the file it moves is either named durably or created by an earlier
  // pending operation. A file created and then removed does count, since a crash between the two
  // leaves it.
  for (const SimOp& op : pendingFolder_) {
    if (op.kind == SimOp::Kind::Create) named.insert(op.inode);
  }
  std::vector<Item> items;
  for (const std::uint64_t id : named) {
    const Inode& inode = inodes_.at(id);
    for (std::size_t i = 0; i < inode.pending.size(); ++i) {
      const Pending& write = inode.pending[i];
      // Times count as one sector, so they are kept or lost whole.
      items.push_back({id, i, write.times ? 1 : SectorsTouched(write.position, write.bytes.size())});
    }
  }
  return items;
}

// Entry i of fates decides about entry i of items, so both must have the same length, and
// folderOps may be at most the number of pending folder operations.
CrashImage SimDisk::Build(const std::vector<Item>& items, const std::vector<Fate>& fates, std::size_t folderOps) const {
  std::map<std::string, std::uint64_t> names = durableNames_;
  // Folder operations survive as a prefix, in the order they were made. That is why the rename
  // below finds its source: whatever put that name there came earlier.
  for (std::size_t i = 0; i < folderOps; ++i) {
    const SimOp& op = pendingFolder_[i];
    if (op.kind == SimOp::Kind::Create) names[op.name] = op.inode;
    if (op.kind == SimOp::Kind::Remove) names.erase(op.name);
    if (op.kind == SimOp::Kind::Rename) {
      const std::uint64_t inode = names.at(op.name);
      names.erase(op.name);
      names[op.to] = inode;
    }
  }
  CrashImage image;
  image.kept = "folder operations " + std::to_string(folderOps) + " of " + std::to_string(pendingFolder_.size());
  std::size_t kept = 0, torn = 0;
  std::string which;
  for (const auto& [name, id] : names) {
    const Inode& inode = inodes_.at(id);
    SimFileImage file{inode.durable, inode.durableTimes, inode.identity};
    // The items of one file are in the order they were written, so where two kept writes overlap
    // the later one wins, while a crash may also keep it without the earlier.
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].inode != id || !fates[i].kept) continue;
      const Pending& write = inode.pending[items[i].index];
      ++kept;
      // Named one by one only where that stays readable.
      if (items.size() <= 16) which += " #" + std::to_string(id) + "." + std::to_string(items[i].index);
      if (write.times) {
        file.times = write.newTimes;
        continue;
      }
      // No sector list means that the write arrived whole.
      if (fates[i].sectors.empty()) {
        WriteInto(file.bytes, write.position, write.bytes.data(), write.bytes.size());
        continue;
      }
      ++torn;
      if (items.size() <= 16) which += "[torn]";
      const std::int64_t first = write.position / kSimSectorSize;
      const std::int64_t end = write.position + static_cast<std::int64_t>(write.bytes.size());
      for (std::size_t s = 0; s < fates[i].sectors.size(); ++s) {
        if (!fates[i].sectors[s]) continue;
        // Cuts the sector down to the part the write covers. With sectors of 512 bytes, 1000 bytes
        // at 300 would split into 300 to 512, 512 to 1024 and 1024 to 1300.
        const std::int64_t from = std::max(write.position, (first + static_cast<std::int64_t>(s)) * kSimSectorSize);
        const std::int64_t to = std::min(end, (first + static_cast<std::int64_t>(s) + 1) * kSimSectorSize);
        WriteInto(file.bytes, from, write.bytes.data() + (from - write.position), static_cast<std::size_t>(to - from));
      }
    }
    image.folder[name] = std::move(file);
  }
  image.kept += "; writes kept " + std::to_string(kept) + " of " + std::to_string(items.size()) + ", torn " +
                std::to_string(torn);
  if (items.size() <= 16) image.kept += ":" + which;
  return image;
}

// Returns distinct folders only. The random choices all come from rng, so the same disk, sampling
// and generator state give the same images.
std::vector<CrashImage> SimDisk::CrashImages(const CrashSampling& sampling, std::mt19937_64& rng) const {
  const std::vector<Item> items = PendingItems();
  // One more than the operations, since none of them surviving is a choice too: 3 pending give the
  // counts 0 to 3.
  const std::size_t folderChoices = pendingFolder_.size() + 1;
  // The number of subsets doubles with each item and is multiplied by the folder choices, so this
  // limit has to stay small.
  const bool everySubset = items.size() <= sampling.everySubsetUpTo;
  std::vector<CrashImage> images;
  std::set<std::size_t> seen;
  // Of images with the same hash the first stays, together with its description of what was kept.
  auto add = [&](const std::vector<Fate>& fates, std::size_t folderOps) {
    CrashImage image = Build(items, fates, folderOps);
    if (seen.insert(HashOf(image.folder)).second) images.push_back(std::move(image));
  };
  // Some sectors of the write, never none and never all of them, at random.
  auto randomTear = [&](std::size_t sectors) {
    // Needs at least two sectors, because a single one is either none or all and the loop would
    // not end. Both callers check this first.
    std::vector<bool> kept(sectors);
    for (;;) {
      std::size_t count = 0;
      for (std::size_t s = 0; s < sectors; ++s) count += (kept[s] = rng() % 2 == 1);
      if (count != 0 && count != sectors) return kept;
    }
  };
  std::vector<Fate> fates(items.size());
  if (everySubset) {
    // Bit i of the mask keeps item i: with three items, mask 5 keeps items 0 and 2 and loses item
    // 1. Mask 0 with no folder operations is the durable state itself.
    for (std::size_t mask = 0; mask < (std::size_t{1} << items.size()); ++mask) {
      for (std::size_t i = 0; i < items.size(); ++i) fates[i] = Fate{((mask >> i) & 1) != 0, {}};
      for (std::size_t folderOps = 0; folderOps < folderChoices; ++folderOps) add(fates, folderOps);
    }
  } else {
    // Too many for every subset: nothing kept, everything kept, and samples between.
    std::fill(fates.begin(), fates.end(), Fate{false, {}});
    // The two extremes: the durable state untouched, and then each pending change in place.
    add(fates, 0);
    std::fill(fates.begin(), fates.end(), Fate{true, {}});
    add(fates, folderChoices - 1);
    for (std::size_t sample = 0; sample < sampling.sampled; ++sample) {
      for (std::size_t i = 0; i < items.size(); ++i) {
        fates[i] = Fate{rng() % 2 == 1, {}};
        // About one in four of the kept writes that span sectors is torn, so one sample can hold
        // several torn writes.
        if (fates[i].kept && items[i].sectors > 1 && rng() % 4 == 0) fates[i].sectors = randomTear(items[i].sectors);
      }
      add(fates, rng() % folderChoices);
    }
  }
  // Each write across sectors torn, the other writes kept or not at random: cut off after its
  // first sector, lost in one sector with those on either side kept (for every sector but the
  // last, up to a bound), and at random. Among many writes, only those of three sectors or
  // more: a journal's records, not a field that happens to straddle a sector boundary.
  constexpr std::size_t kMostSingleLosses = 16;
  for (std::size_t torn = 0; torn < items.size(); ++torn) {
    const std::size_t sectors = items[torn].sectors;
    if (sectors < (everySubset ? 2u : 3u)) continue;
    std::vector<std::vector<bool>> forms;
    forms.emplace_back(sectors, false);
    forms.back()[0] = true;
    const std::size_t losses = std::min(sectors - 1, kMostSingleLosses);
    for (std::size_t i = 0; i < losses; ++i) {
      forms.emplace_back(sectors, true);
      // Spreads the lost sector evenly and never reaches the last one. With 5 sectors it is 0, 1,
      // 2 and 3 in turn; with 101 there are 16 losses, at 0, 6, 12 and so on up to 93.
      forms.back()[i * (sectors - 1) / losses] = false;
    }
    for (std::size_t i = 0; i < sampling.tearsPerWrite; ++i) forms.push_back(randomTear(sectors));
    for (std::vector<bool>& form : forms) {
      // Drawing all fates anew also clears the sector list of the write torn before, so each of
      // these images has exactly one torn write.
      for (std::size_t i = 0; i < items.size(); ++i) fates[i] = Fate{rng() % 2 == 1, {}};
      fates[torn] = Fate{true, std::move(form)};
      add(fates, rng() % folderChoices);
    }
  }
  return images;
}

}  // namespace velmor::test
