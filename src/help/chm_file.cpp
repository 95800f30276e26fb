/*
 * Opens a compiled help file through chmlib and looks up its contents by object path or context
 * number. Open checks the path, hands chmlib the checked file and calls Load, which fills the
 * object list, the system record and the context map once; the const methods only read these
 * afterwards. Object bytes are not kept: Read fetches them anew through handle_, which stays open
 * as long as the ChmFile lives. ObjectPath brings names from the help data into the form that Has
 * compares.
 */
#include "help/chm_file.h"

#include <chm_lib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/ascii_text.h"

namespace velmor::help {

namespace {

std::string_view AsText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

int CollectObject(chmFile*, chmUnitInfo* info, void* context) {
  auto* objects = static_cast<std::vector<std::string>*>(context);
  // Returning success is chmlib's normal early stop, so a file with more objects than kMaxEntries
  // still opens, with the first ones listed.
  if (objects->size() >= kMaxEntries) return CHM_ENUMERATOR_SUCCESS;
  objects->emplace_back(info->path);
  return CHM_ENUMERATOR_CONTINUE;
}

}  // namespace

Result<std::unique_ptr<ChmFile>, ChmOpenFailure> ChmFile::Open(const std::string& path,
                                                               const std::function<void()>& betweenCheckAndOpen) {
  const auto failed = [](int error) {
    return Failure(
        ChmOpenFailure{error == ENOENT || error == ENOTDIR ? ChmOpenError::Missing : ChmOpenError::Unreadable, error});
  };
  // chmlib opens with a plain open(), which waits forever on a FIFO with no writer: anything but
  // a regular file is refused before it is opened at all.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return failed(errno);
  if (!S_ISREG(status.st_mode)) return Failure(ChmOpenFailure{ChmOpenError::NotRegular, 0});
  // Checked once more on the open descriptor, and chmlib is given that very file through
  // /proc/self/fd: a path replaced by a FIFO in between never reaches it.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return failed(errno);
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return Failure(ChmOpenFailure{ChmOpenError::NotRegular, 0});
  }
  if (betweenCheckAndOpen) betweenCheckAndOpen();
  const std::string checkedFile = "/proc/self/fd/" + std::to_string(descriptor);
  errno = 0;
  chmFile* handle = chm_open(checkedFile.c_str());
  // Saved before close, which may set errno itself. It was zeroed above because chm_open can
  // refuse a file without a system error, and an old value would then be reported. chmlib has its
  // own descriptor by now, so this one can be closed.
  const int error = errno;
  ::close(descriptor);
  if (handle == nullptr) {
    return Failure(ChmOpenFailure{
        error == EACCES || error == EPERM || error == EIO ? ChmOpenError::Unreadable : ChmOpenError::NotChm, error});
  }
  // The constructor is private, so make_unique cannot be used. From here on the destructor closes
  // the handle.
  std::unique_ptr<ChmFile> file(new ChmFile(path, handle));
  file->Load();
  return file;
}

ChmFile::ChmFile(std::string path, chmFile* handle) : path_(std::move(path)), handle_(handle) {}

ChmFile::~ChmFile() { chm_close(handle_); }

void ChmFile::Load() {
  // Must come first: the matcher below is built from objects_, and with an empty list no context
  // entry would find its object.
  chm_enumerate(handle_, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, CollectObject, &objects_);
  if (auto bytes = Read("/#SYSTEM"))
    if (auto info = ParseSystem(*bytes)) system_ = *info;
  const auto ivb = Read("/#IVB");
  const auto strings = Read("/#STRINGS");
  if (ivb && strings) {
    const StoredPathMatcher matcher(objects_);
    for (ContextEntry& entry : ParseContextMap(*ivb, *strings)) {
      entry.path = matcher.Match(entry.path);
      if (!entry.path.empty()) contexts_.push_back(std::move(entry));
    }
  }
}

std::string ChmFile::ObjectPath(std::string local) {
  // The prefix goes before the anchor, since a '#' may stand in the container's name:
  // "C#.chm::/a\b.htm#top" becomes "/a\b.htm#top", then "/a\b.htm", and at last "/a/b.htm".
  if (const std::size_t inside = local.find("::"); inside != std::string::npos) local.erase(0, inside + 2);
  if (const std::size_t anchor = local.find('#'); anchor != std::string::npos) local.erase(anchor);
  std::replace(local.begin(), local.end(), '\\', '/');
  if (local.empty() || local.front() != '/') local.insert(local.begin(), '/');
  return local;
}

bool ChmFile::Has(const std::string& object) const {
  const std::string wanted = ObjectPath(object);
  return std::find(objects_.begin(), objects_.end(), wanted) != objects_.end();
}

std::optional<std::vector<std::uint8_t>> ChmFile::Read(const std::string& object) const {
  std::string path = object;
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  chmUnitInfo info{};
  if (path.size() > CHM_MAX_PATHLEN || chm_resolve_object(handle_, path.c_str(), &info) != CHM_RESOLVE_SUCCESS)
    return std::nullopt;
  // The length comes from the file, so it is checked before memory is reserved for it.
  if (info.length > kMaxObjectSize) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.length));
  // An empty object is a success with no bytes, unlike nullopt, and needs no retrieval.
  if (bytes.empty()) return bytes;
  const LONGINT64 got = chm_retrieve_object(handle_, &info, bytes.data(), 0, static_cast<LONGINT64>(bytes.size()));
  if (got != static_cast<LONGINT64>(bytes.size())) return std::nullopt;
  return bytes;
}

std::string ChmFile::DefaultTopic() const {
  if (system_.defaultTopic.empty()) return {};
  const std::string object = ObjectPath(system_.defaultTopic);
  return Has(object) ? object : std::string();
}

std::string ChmFile::TopicForContext(std::uint32_t number) const {
  // With a number entered twice, the first entry that matched an object wins.
  for (const ContextEntry& entry : contexts_)
    if (entry.number == number) return entry.path;
  return {};
}

std::optional<std::vector<std::uint8_t>> ChmFile::SitemapBytes(const std::string& named,
                                                               std::string_view extension) const {
  if (!named.empty())
    if (auto bytes = Read(ObjectPath(named))) return bytes;
  // Reached also when the named object exists but cannot be read. Only the first object with the
  // extension is tried.
  for (const std::string& object : objects_)
    if (EndsWithIgnoringAsciiCase(object, extension)) return Read(object);
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ChmFile::ContentsBytes() const {
  return SitemapBytes(system_.contentsFile, ".hhc");
}

std::optional<std::vector<std::uint8_t>> ChmFile::IndexBytes() const { return SitemapBytes(system_.indexFile, ".hhk"); }

std::vector<SitemapEntry> ChmFile::Contents() const {
  const auto bytes = ContentsBytes();
  return bytes ? ParseSitemap(AsText(*bytes)) : std::vector<SitemapEntry>{};
}

std::optional<std::string> ChmFile::PopupText(const std::string& object, std::uint32_t number) const {
  const auto text = Read(ObjectPath(object));
  if (!text) return std::nullopt;
  // The type needs its namespace here because the member function of the same name hides it.
  const std::vector<help::PopupText> popups = ParsePopups(AsText(*text));
  std::vector<Define> defines;
  // Symbolic ids only need the headers when a text carries one.
  const bool symbolic =
      std::any_of(popups.begin(), popups.end(), [](const auto& popup) { return !ParseNumber(popup.id); });
  if (symbolic) {
    for (const std::string& name : objects_) {
      if (!EndsWithIgnoringAsciiCase(name, ".h")) continue;
      if (auto header = Read(name)) {
        std::vector<Define> more = ParseDefines(AsText(*header));
        defines.insert(defines.end(), more.begin(), more.end());
      }
      // Tested after a whole header is added, so the list may pass kMaxEntries before the search
      // stops.
      if (defines.size() > kMaxEntries) break;
    }
  }
  return FindPopup(popups, defines, number);
}

}  // namespace velmor::help
