/*
 * Resolves the user's documents folder, falling back to the home folder, and gives the platform's
 * user-files directory as a Qt string.
 */
#include "app/Userfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/WorkDir.h"

namespace app {

QString DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

QString UserFilesFolder() {
  QString folder = QString::fromStdString(platform::UserFilesDirectory().string());
  // The closing '/' lets callers add a file name directly, as the refresh timer does with the
  // unique number.
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

}  // namespace app
