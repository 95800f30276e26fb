#pragma once
// Small icons of file types and of the window's commands, from the desktop's icon theme; a
// command's picture the theme lacks comes from those bundled with the program, so that no
// button is ever left empty.

#include <QIcon>
#include <QList>
#include <QString>

#include "ui/file_type_icons.h"

namespace velmor::ui {

// The seven pictures of the commands, by index: 0 open, 1 select all, 2 change the entries'
// times, 3 change the archive file's time, 4 exit, 5 version information, 6 help (the icon
// of help files, "*.chm").
enum ImageList1Index {
  kOpenPicture,
  kSelectPicture,
  kChangePicture,
  kArcChangePicture,
  kExitPicture,
  kAboutPicture,
  kHelpPicture,
  kPictureCount
};
QList<QIcon> ImageList1Pictures();

// The program's own icon.
QIcon ApplicationIcon();

}  // namespace velmor::ui
