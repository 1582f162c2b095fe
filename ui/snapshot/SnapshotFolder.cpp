#include "ui/snapshot/SnapshotFolder.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString& SnapshotFolder()
{
    static QString folder;
    return folder;
}

QString DefaultSnapshotFolder()
{
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath();
    return pictures + QStringLiteral("/Vantory");
}

void MakeDefaultSnapshotFolder()
{
    const QString folder = SnapshotFolder();
    // Only the folder the program named itself; a chosen one that is gone
    // stays gone (the permission check then says so).
    if (folder.isEmpty() || folder != DefaultSnapshotFolder() || QDir(folder).exists())
        return;
    // mkpath makes the missing parents too and never changes directory.
    QDir().mkpath(folder);
}

int HasFolderWritePermission()
{
    const QByteArray path = QFile::encodeName(SnapshotFolder());
    // Making a file in a folder takes write and search rights on it.
    return !path.isEmpty() && access(path.constData(), W_OK | X_OK) == 0 ? 1 : 0;
}

uint64_t FreeDiskSpace(const QString& path)
{
    struct statvfs info {};
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || statvfs(name.constData(), &info) != 0)
        return 0;
    return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
}
