// Where the user's own files go when nobody named a folder: the user's
// documents folder, else the home folder. The work files stay in the work
// directory (platform/WorkDir.h).
#pragma once

#include <QString>

namespace app {

// The documents folder the desktop names, when it exists; otherwise the home
// folder.
QString DocumentsFolder();

// The folder the program uses for the user's files (set from
// DocumentsFolder at start; platform::UserFilesDirectory), with a closing
// '/'.
QString UserFilesFolder();

}  // namespace app
