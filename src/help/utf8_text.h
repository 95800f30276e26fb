#pragma once
// UTF-8 text (the system's texts, names decoded by the core) as a QString, for the files of
// the help viewer.

#include <QString>

#include <string_view>

namespace velmor::help {

inline QString Text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace velmor::help
