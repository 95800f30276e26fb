#pragma once
// A compiled help file (.chm) opened with chmlib: its objects by path, what /#SYSTEM says
// (default topic, title, language, contents and index files), the context map resolved to objects, the
// table of contents and the text pop-ups. Plain C++: the viewer decodes the texts.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "help/chm_formats.h"

struct chmFile;

namespace velmor::help {

enum class ChmOpenError {
  Missing,     // no such file
  NotRegular,  // a folder, a FIFO, a device: never opened, so nothing blocks
  Unreadable,  // stat or open failed otherwise
  NotChm,      // chmlib does not take it
};

struct ChmOpenFailure {
  ChmOpenError error = ChmOpenError::NotChm;
  int systemError = 0;  // errno where there was one
};

class ChmFile {
 public:
  // `betweenCheckAndOpen` runs after the file was found to be a regular file and before chmlib
  // opens it (tests replace the file there).
  static Result<std::unique_ptr<ChmFile>, ChmOpenFailure> Open(const std::string& path,
                                                               const std::function<void()>& betweenCheckAndOpen = {});
  ~ChmFile();
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;

  const std::string& path() const { return path_; }
  // Every ordinary object ("/index.html"), in the file's order.
  const std::vector<std::string>& Objects() const { return objects_; }
  bool Has(const std::string& object) const;
  // The object's bytes ("/index.html"; a leading '/' is added when missing); nullopt when it
  // is missing, larger than kMaxObjectSize or cannot be read whole.
  std::optional<std::vector<std::uint8_t>> Read(const std::string& object) const;

  const SystemInfo& System() const { return system_; }
  // The default topic as an object path, empty when the file names none that it holds.
  std::string DefaultTopic() const;
  // The object a context number leads to; empty when the number is unknown.
  std::string TopicForContext(std::uint32_t number) const;
  bool HasContextMap() const { return !contexts_.empty(); }
  // The table of contents: the .hhc that /#SYSTEM names, else the first .hhc inside.
  std::vector<SitemapEntry> Contents() const;
  // The bytes of that .hhc (for its charset), empty when there is none.
  std::optional<std::vector<std::uint8_t>> ContentsBytes() const;
  // The bytes of the index: the .hhk that /#SYSTEM names, else the first .hhk inside.
  std::optional<std::vector<std::uint8_t>> IndexBytes() const;
  // The pop-up text numbered `number` in the text file `object` ("/cshelp.txt"); symbolic ids
  // are looked up in the #define lines of every .h file inside.
  std::optional<std::string> PopupText(const std::string& object, std::uint32_t number) const;

  // Makes an object path: leading '/', '\\' as '/', anything up to "::" and any "#anchor" cut.
  static std::string ObjectPath(std::string local);

 private:
  ChmFile(std::string path, chmFile* handle);
  void Load();
  // The sitemap `named` when the file holds it, else the first object ending in `extension`.
  std::optional<std::vector<std::uint8_t>> SitemapBytes(const std::string& named, std::string_view extension) const;

  std::string path_;
  chmFile* handle_ = nullptr;
  std::vector<std::string> objects_;
  SystemInfo system_;
  std::vector<ContextEntry> contexts_;  // paths already matched to objects
};

}  // namespace velmor::help
