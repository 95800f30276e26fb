#include "ui/file_ver_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>

#include <span>

#include "ui/file_type_icons.h"
#include "version/version_file.h"
#include "version/version_resource.h"
#include "version/version_user_language.h"

namespace velmor::ui {

namespace {

constexpr int kLargeIconSize = 32;
constexpr int kSmallIconSize = 16;
constexpr const char* kTranslationPath = "\\VarFileInfo\\Translation";
constexpr const char* kStringTablePath = "\\StringFileInfo\\";

// The file type's icon at one size; nullopt when the theme has no picture for it.
std::optional<QIcon> TypeIcon(const QString& fileName, int size) {
  const QIcon icon = GetShellIcon(QFileInfo(fileName).fileName(), false);
  const QPixmap picture = icon.pixmap(size, size);
  if (picture.isNull()) return std::nullopt;
  return QIcon(picture);
}

}  // namespace

TFileVerInfo::TFileVerInfo(QObject* Owner) : QObject(Owner) {}

TFileVerInfo::~TFileVerInfo() = default;

void TFileVerInfo::Loaded() {
  if (FFileName.isEmpty()) SetFileName(QCoreApplication::applicationFilePath());
}

void TFileVerInfo::SetFileName(const QString& value) {
  FFileName = value;
  FVersionBlock.reset();
  FLoaded = false;
  // No version information: the icons keep what they held.
  auto block = ReadFileVersionBlock(QFile::encodeName(value).toStdString());
  if (!block) return;
  FVersionBlock = std::move(block.value());
  FLoaded = true;
  if (auto large = TypeIcon(value, kLargeIconSize)) FLargeIcon = *large;
  if (auto small = TypeIcon(value, kSmallIconSize)) FSmallIcon = *small;
}

QString TFileVerInfo::GetTranslation() const {
  if (!FLoaded) return {};
  const auto value = QueryVersionValue(*FVersionBlock, kTranslationPath);
  if (!value) return {};
  const std::vector<VersionTranslation> list = VersionTranslations(value->bytes);
  if (list.empty()) return {};
  // From the last entry to the first: the last one in the user's language, else entry 0.
  const std::uint16_t language = UserDefaultLangId();
  std::size_t chosen = 0;
  for (std::size_t i = list.size() - 1; i > 0; --i) {
    if (list[i].language == language) {
      chosen = i;
      break;
    }
  }
  return QString::fromStdString(TranslationKey(list[chosen]));
}

QString TFileVerInfo::QueryValue(const QString& path) const {
  if (!FLoaded) return {};
  const auto value = QueryVersionValue(*FVersionBlock, path.toStdString());
  if (!value) return {};
  if (value->type == kVersionTextValue) return QString::fromStdString(VersionText(*value));
  // A binary value read as a text: its bytes up to the first zero.
  std::string bytes;
  for (std::uint8_t b : value->bytes) {
    if (b == 0) break;
    bytes += static_cast<char>(b);
  }
  return QString::fromLatin1(bytes);
}

QString TFileVerInfo::GetStringValue(const QString& name) const {
  const QString key = GetTranslation();
  if (key.isEmpty()) return {};
  return QueryValue(QLatin1String(kStringTablePath) + key + QLatin1Char('\\') + name);
}

}  // namespace velmor::ui
