/*
 * Gives a device its working folder: the constructor resolves the path from the serial number,
 * removes what an earlier session left and creates the folder again. Making and removing share the
 * same path check and the same removal helper, so a serial number that names no folder never leads
 * to a deletion.
 */
#include "GRVSession.h"

#include "DeviceLog.h"
#include "MyHelper.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString supportOr(const QString &appSupportPath)
{
    return appSupportPath.isEmpty() ? MyHelper::getAppSupportPath() : appSupportPath;
}

bool removeAt(const QString &path)
{
    const QFileInfo fi(path);
    // exists() follows links and is false for a link whose target is gone, so the link itself is
    // asked about too.
    if (!fi.exists() && !fi.isSymLink())
        return true;
    // A link to a folder is removed as a file, which leaves the target's contents alone.
    if (fi.isDir() && !fi.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}
} // namespace

std::optional<QString> GRVSession::sessionFolderPathFor(const QString &appSupportPath, const QString &serialNumber)
{
    const std::optional<QString> path =
        MyHelper::safeChildPath(QDir(supportOr(appSupportPath)).filePath(QStringLiteral("Session")), serialNumber);
    if (!path)
        qCWarning(lcDevice).noquote() << "device serial number" << serialNumber.toUtf8().toPercentEncoding()
                                      << "cannot name a session folder; the device gets none";
    return path;
}

GRVSession::GRVSession(const QString &serialNumber, const QString &appSupportPath)
    : folder_(sessionFolderPathFor(appSupportPath, serialNumber))
{
    if (!folder_)
        return;
    if (!removeAt(*folder_))
        qCWarning(lcDevice) << "could not empty the session folder" << *folder_;
    ready_ = QDir().mkpath(*folder_);
    if (!ready_)
        qCWarning(lcDevice) << "could not create the session folder" << *folder_;
}

bool GRVSession::removeSessionFolder(const QString &appSupportPath, const QString &serialNumber)
{
    const std::optional<QString> folder = sessionFolderPathFor(appSupportPath, serialNumber);
    if (!folder)
        return false;
    const bool removed = removeAt(*folder);
    if (!removed)
        qCWarning(lcDevice) << "could not remove the session folder" << *folder;
    return removed;
}
