#include "GRVJunkDevice.h"

#include "AFCDirectoryAccess.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVFileSystem.h"
#include "GRVIPod.h"
#include "GRVJunkPaths.h"
#include "GRVSession.h"
#include "MyHelper.h"

#include <QDateTime>
#include <QDir>

int GRVJunkDevice::majorVersion() const
{
    return GRVDeviceBaseInfo::iOSVersionNumber(productVersion);
}

std::optional<QByteArray> GRVJunkDeviceFiles::readWhole(const QString &path, qint64 maxBytes)
{
    const std::optional<GRVJunkFileInfo> info = fileInfo(path);
    if (!info || !info->isFile() || info->size > maxBytes)
        return std::nullopt;
    std::optional<QByteArray> bytes = read(path, 0, info->size);
    if (!bytes || bytes->size() != info->size)
        return std::nullopt;
    return bytes;
}

GRVJunkPathCheck GRVJunkDeviceFiles::checkPath(const QString &path, uint32_t expectedType, QSet<QString> *knownFolders)
{
    GRVJunkPathCheck check;
    const std::optional<QStringList> parts = GRVJunkPaths::safeComponents(path);
    if (!parts) {
        check.state = GRVJunkPathCheck::State::Refused;
        check.reason = QStringLiteral("%1 is not a safe path").arg(path);
        return check;
    }
    for (qsizetype n = 1; n <= parts->size(); ++n) {
        const QString prefix = parts->mid(0, n).join(u'/');
        if (n < parts->size() && knownFolders && knownFolders->contains(prefix))
            continue;
        const std::optional<GRVJunkFileInfo> info = fileInfo(prefix);
        if (!info)
            return check;   // Missing
        const uint32_t wanted = n < parts->size() ? uint32_t(AMFileEntity::Folder) : expectedType;
        if (info->type != wanted) {
            check.state = GRVJunkPathCheck::State::Refused;
            check.reason = info->type == AMFileEntity::SymbolicLink ? QStringLiteral("%1 is a link on the device").arg(prefix)
                           : wanted == AMFileEntity::Folder        ? QStringLiteral("%1 is not a folder").arg(prefix)
                                                                   : QStringLiteral("%1 is not a regular file").arg(prefix);
            return check;
        }
        if (n == parts->size())
            check.info = *info;
        else if (knownFolders)
            knownFolders->insert(prefix);
    }
    check.state = GRVJunkPathCheck::State::Present;
    return check;
}

GRVJunkDevice GRVJunkDevice::fromIPod(const std::shared_ptr<GRVIPod> &ipod)
{
    GRVJunkDevice d;
    if (!ipod)
        return d;
    d.files = std::make_shared<GRVJunkDeviceOnFileSystem>(ipod->fileSystem(), ipod);
    d.serialNumber = ipod->uniqueKey();
    d.productVersion = ipod->deviceInfo().productVersion();
    d.sessionFolder = ipod->session().sessionFolderPath().value_or(QString());
    d.backupRoot = QDir(MyHelper::getAppSupportPath()).filePath(QStringLiteral("CleanBackup"));
    return d;
}

GRVJunkDeviceOnFileSystem::GRVJunkDeviceOnFileSystem(GRVFileSystem &fileSystem, std::shared_ptr<void> owner)
    : fs_(fileSystem)
    , owner_(std::move(owner))
{
}

std::optional<GRVJunkFileInfo> GRVJunkDeviceOnFileSystem::fileInfo(const QString &path)
{
    AFCDirectoryAccess *media = fs_.afcMediaDirectory();
    if (!media || path.isEmpty())
        return std::nullopt;
    const std::optional<QVariantMap> info = media->getFileInfo(path);
    if (!info)
        return std::nullopt;
    GRVJunkFileInfo out;
    out.type = AFCDirectoryAccess::fileTypeFromIfmt(info->value(QStringLiteral("st_ifmt")).toString());
    out.size = info->value(QStringLiteral("st_size")).toLongLong();
    out.modified = info->value(QStringLiteral("st_mtime")).toDateTime().toSecsSinceEpoch();
    return out;
}

std::optional<QList<AMFileEntity>> GRVJunkDeviceOnFileSystem::items(const QString &folder)
{
    AFCDirectoryAccess *media = fs_.afcMediaDirectory();
    if (!media)
        return std::nullopt;
    return media->getItemInDirWithoutRootDir(folder);
}

std::optional<QByteArray> GRVJunkDeviceOnFileSystem::read(const QString &path, qint64 offset, qint64 length)
{
    std::optional<AFCFileReference> file = fs_.openForRead(path);
    if (!file || length < 0)
        return std::nullopt;
    if (offset > 0 && !file->seek(offset, SEEK_SET))
        return std::nullopt;
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 got = 0;
    // A short read is not the end of the file: keep reading until the end says so.
    while (got < length) {
        const qint64 n = file->readN(length - got, bytes.data() + got);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    (void)file->closeFile();
    return bytes;
}

DeviceFileResult GRVJunkDeviceOnFileSystem::download(const QString &devicePath, const QString &localPath)
{
    return fs_.copyRemoteFile(devicePath, localPath);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::upload(const QString &localPath, const QString &devicePath)
{
    return fs_.copyLocalFile(localPath, devicePath);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::writeData(const QByteArray &data, const QString &devicePath)
{
    return fs_.copyDataToFile(data, devicePath);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::copyOnDevice(const QString &sourcePath, const QString &targetPath)
{
    return fs_.copyFile(sourcePath, targetPath);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::rename(const QString &oldPath, const QString &newPath)
{
    return fs_.rename(oldPath, newPath);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::unlink(const QString &path)
{
    return fs_.unlink(path);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::unlinkFolder(const QString &path)
{
    return fs_.unlinkFolder(path);
}

DeviceFileResult GRVJunkDeviceOnFileSystem::lockSync(const std::atomic<bool> *stop)
{
    // The file system answers "taken" again while a photo sync of this program holds the lock;
    // the clean would then release that sync's lock when it ends.
    if (fs_.isSyncing())
        return DeviceFileResult::failure(AFCStatus::Busy, QStringLiteral("a photo sync is running on the device"));
    return fs_.startSync(true, stop);
}

void GRVJunkDeviceOnFileSystem::unlockSync()
{
    fs_.endSync();
}
