// バージョン情報: the program's own version resource, the archive last opened, and what the
// program does, in an information box.

#include <QCoreApplication>
#include <QMessageBox>

#include <memory>

#include "ui/about_text.h"
#include "ui/file_ver_info.h"
#include "ui/frm_velmor.h"
#include "ui/window_texts.h"

namespace velmor::ui {

void TfrmVelmor::mnuAboutClick() {
  QString productVersion;
  QString legalCopyright;
  {
    // Read afresh on every click, and freed before the box shows.
    auto info = std::make_unique<TFileVerInfo>();
    info->SetFileName(QCoreApplication::applicationFilePath());
    productVersion = info->ProductVersion();
    legalCopyright = info->LegalCopyright();
  }
  const QString text = AboutText(QString::fromUtf8(kApplicationTitle), productVersion, FArchiveName, legalCopyright);
  // The box's label draws nothing for the CR before each LF.
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(kAboutCaption), text, QMessageBox::Ok, this);
  box.exec();
}

}  // namespace velmor::ui
