#pragma once
// Icons of file types from the desktop's icon theme: the stand-in for the shell's icon service,
// for the window's rows and pictures and the About box's reader. A type is known by its name
// pattern ("*.txt") through the MIME database.

#include <QIcon>
#include <QString>

namespace velmor::ui {

// Qt looks for theme icons nowhere by default: adds the "icons" folder of every
// $XDG_DATA_DIRS entry to the search paths and prefers Breeze where the desktop names no
// theme of its own.
void AddSystemIconFolders();

// The icon of a file type, by a name or pattern ("*.chm", "*"), or the folder icon.
QIcon GetShellIcon(const QString& pattern, bool folder);

// True when the icon has a picture at 16 x 16.
bool HasPicture(const QIcon& icon);

}  // namespace velmor::ui
