#pragma once
// Small icons of file types and of the window's commands, from the desktop's icon theme:
// the stand-in for the shell's icon service. A type is known by its name pattern ("*.txt")
// through the MIME database; a picture the theme lacks comes from those bundled with the
// program, so that no button is ever left empty.

#include <QIcon>
#include <QList>
#include <QString>

namespace velmor::ui {

// Qt looks for theme icons nowhere by default: adds the "icons" folder of every
// $XDG_DATA_DIRS entry to the search paths and prefers Breeze where the desktop names no
// theme of its own.
void AddSystemIconFolders();

// The icon of a file type, by a name or pattern ("*.chm", "*"), or the folder icon.
QIcon GetShellIcon(const QString& pattern, bool folder);

// The seven pictures of the commands, by index: 0 open, 1 select all, 2 change the entries'
// times, 3 change the archive file's time, 4 exit, 5 version information, 6 help (the icon
// of help files, "*.chm").
enum ImageList1Index { kOpenPicture, kSelectPicture, kChangePicture, kArcChangePicture, kExitPicture,
                       kAboutPicture, kHelpPicture, kPictureCount };
QList<QIcon> ImageList1Pictures();

// The program's own icon.
QIcon ApplicationIcon();

// True when the icon has a picture at 16 x 16.
bool HasPicture(const QIcon& icon);

}  // namespace velmor::ui
