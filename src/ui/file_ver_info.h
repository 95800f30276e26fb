#pragma once
// TFileVerInfo: the version information of one file, its string values chosen by the user's
// language, and the file's large and small icons. Reads PE files' version resources and the
// version section of our own executables alike.

#include <QIcon>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmor::ui {

class TFileVerInfo : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)

 public:
  // With an owner, freed with it.
  explicit TFileVerInfo(QObject* Owner = nullptr);
  ~TFileVerInfo() override;

  // After the properties were set: an empty file name points the component at the running
  // executable.
  void Loaded();

  QString FileName() const { return FFileName; }
  // Stores the name and loads the file's version information.
  void SetFileName(const QString& value);

  // The key of the string table to read ("041103A4"), or empty.
  QString GetTranslation() const;
  // The text at a path of the version information, up to its first zero; empty when none.
  QString QueryValue(const QString& path) const;
  // The named value of the chosen string table, or empty.
  QString GetStringValue(const QString& name) const;
  QString ProductVersion() const { return GetStringValue(QStringLiteral("ProductVersion")); }
  QString LegalCopyright() const { return GetStringValue(QStringLiteral("LegalCopyright")); }

  // True once the current file's version information was read.
  bool IsLoaded() const { return FLoaded; }
  const QIcon& LargeIcon() const { return FLargeIcon; }
  const QIcon& SmallIcon() const { return FSmallIcon; }

 private:
  std::optional<std::vector<std::uint8_t>> FVersionBlock;
  QString FFileName;
  bool FLoaded = false;
  QIcon FLargeIcon;
  QIcon FSmallIcon;
};

}  // namespace velmor::ui
