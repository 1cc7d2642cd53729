#include "GRVAMFileSystem.h"

#include "DeviceLog.h"

namespace {
DeviceFileResult noConnection()
{
    return DeviceFileResult::failure(AFCStatus::ConnectionLost, QStringLiteral("Connection is not open"));
}

// Why the sync lock was not taken, in words the user can act on.
DeviceFileResult syncLockFailure(AFCStatus status, const QString &detail)
{
    QString why;
    switch (status) {
    case AFCStatus::Busy:
        why = QStringLiteral("another program (such as iTunes) holds it");
        break;
    case AFCStatus::NotSupported:
    case AFCStatus::InvalidArgument:
        status = AFCStatus::NotSupported;
        why = QStringLiteral("the device does not support it");
        break;
    case AFCStatus::ConnectionLost:
    case AFCStatus::TimedOut:
        why = QStringLiteral("the connection to the device was lost");
        break;
    case AFCStatus::PermissionDenied:
        why = QStringLiteral("the device refused the lock file");
        break;
    default:
        why = detail;
        break;
    }
    return DeviceFileResult::failure(status, QStringLiteral("Sync lock not taken: %1 (%2)").arg(why, detail));
}
} // namespace

GRVAMFileSystem::GRVAMFileSystem(std::unique_ptr<AFCMediaDirectory> mediaDirectory,
                                 std::unique_ptr<AMNotificationProxy> notifications,
                                 std::unique_ptr<AFCCrashLogDirectory> crashLogDirectory)
    : mediaDirectory_(std::move(mediaDirectory)), notifications_(std::move(notifications)),
      crashLogDirectory_(std::move(crashLogDirectory))
{
    isIOSDevice_ = true;
    driveLetter_ = QStringLiteral("/");
    itunesFolderPath_ = QStringLiteral("/iTunes_Control/iTunes");
    ipodControlFolderPath_ = QStringLiteral("iTunes_Control/");
    artworkFolderPath_ = QStringLiteral("iTunes_Control/Artwork/");
    photoFolderPath_ = QStringLiteral("Photos/");
}

GRVAMFileSystem::~GRVAMFileSystem()
{
    endSync();
    syncLockFile_.reset();
    crashLogDirectory_.reset();
}

void GRVAMFileSystem::setSyncLockWait(int attempts, std::chrono::milliseconds pause)
{
    std::lock_guard lock(syncMutex_);
    lockAttempts_ = std::max(attempts, 1);
    lockPause_ = pause;
}

bool GRVAMFileSystem::isSyncing() const
{
    std::lock_guard lock(syncMutex_);
    return isSyncing_;
}

bool GRVAMFileSystem::fileExistsAtPath(const QString &path)
{
    return mediaDirectory_ && mediaDirectory_->fileExistsAtPath(path);
}

qint64 GRVAMFileSystem::getFileLength(const QString &path)
{
    if (!mediaDirectory_)
        return 0;
    const auto info = mediaDirectory_->getFileInfo(path);
    return info ? info->value(QStringLiteral("st_size")).toLongLong() : 0;
}

qint64 GRVAMFileSystem::getFolderSize(const QString &path)
{
    return mediaDirectory_ ? mediaDirectory_->getFolderSize(path) : 0;
}

DeviceFileResult GRVAMFileSystem::unlink(const QString &path)
{
    return mediaDirectory_ ? mediaDirectory_->unlink(path) : noConnection();
}

DeviceFileResult GRVAMFileSystem::unlinkFolder(const QString &path)
{
    return mediaDirectory_ ? mediaDirectory_->unlinkFolder(path) : noConnection();
}

DeviceFileResult GRVAMFileSystem::mkDir(const QString &path)
{
    return mediaDirectory_ ? mediaDirectory_->mkdir(path) : noConnection();
}

DeviceFileResult GRVAMFileSystem::rename(const QString &oldPath, const QString &newPath)
{
    return mediaDirectory_ ? mediaDirectory_->rename(oldPath, newPath) : noConnection();
}

DeviceFileResult GRVAMFileSystem::moveFileToDestPath(const QString &oldPath, const QString &destPath)
{
    return rename(oldPath, destPath);
}

std::optional<QList<AMFileEntity>> GRVAMFileSystem::getItemInDirectory(const QString &path)
{
    return mediaDirectory_ ? mediaDirectory_->getItemInDirectory(path) : std::nullopt;
}

std::optional<QList<AMFileEntity>> GRVAMFileSystem::getItemInDirWithoutRootDir(const QString &path)
{
    return mediaDirectory_ ? mediaDirectory_->getItemInDirWithoutRootDir(path) : std::nullopt;
}

std::optional<QList<AMFileEntity>> GRVAMFileSystem::recursiveDirectoryContentsDics(const QString &path)
{
    return mediaDirectory_ ? mediaDirectory_->recursiveDirectoryContentsDics(path) : std::nullopt;
}

std::optional<AFCFileReference> GRVAMFileSystem::openForRead(const QString &path)
{
    return mediaDirectory_ ? mediaDirectory_->openForRead(path) : std::nullopt;
}

std::optional<AFCFileReference> GRVAMFileSystem::openForWrite(const QString &path)
{
    return mediaDirectory_ ? mediaDirectory_->openForWrite(path) : std::nullopt;
}

std::optional<AFCFileReference> GRVAMFileSystem::openForReadWrite(const QString &path)
{
    return mediaDirectory_ ? mediaDirectory_->openForReadWrite(path) : std::nullopt;
}

DeviceFileResult GRVAMFileSystem::copyRemoteFile(const QString &devicePath, const QString &localPath)
{
    return mediaDirectory_ ? mediaDirectory_->copyRemoteFile(devicePath, localPath) : noConnection();
}

DeviceFileResult GRVAMFileSystem::copyLocalFile(const QString &localPath, const QString &devicePath)
{
    return mediaDirectory_ ? mediaDirectory_->copyLocalFile(localPath, devicePath) : noConnection();
}

DeviceFileResult GRVAMFileSystem::copyDataToFile(const QByteArray &data, const QString &devicePath)
{
    return mediaDirectory_ ? mediaDirectory_->copyDataToFile(data, devicePath) : noConnection();
}

DeviceFileResult GRVAMFileSystem::copyFile(const QString &sourcePath, const QString &copyTo)
{
    return mediaDirectory_ ? mediaDirectory_->copyFile(sourcePath, copyTo) : noConnection();
}

DeviceFileResult GRVAMFileSystem::linkFile(const QString &sourcePath, const QString &linkPath)
{
    return mediaDirectory_ ? mediaDirectory_->link(linkPath, sourcePath) : noConnection();
}

DeviceFileResult GRVAMFileSystem::copyFileBetweenDevice(const QString &sourceName, const QString &sourDriverLetter,
                                                        const QString &targFileName, const QString &targDriverLetter,
                                                        GRVFileSystem *sourDevice)
{
    if (!mediaDirectory_)
        return noConnection();
    const QString source = sourDriverLetter + sourceName;
    const QString target = targDriverLetter + targFileName;
    if (sourDevice && !sourDevice->isIOSDevice())
        return mediaDirectory_->copyLocalFile(source, target);
    AFCDirectoryAccess *from = sourDevice ? sourDevice->afcMediaDirectory() : mediaDirectory_.get();
    if (!from)
        return noConnection();
    return mediaDirectory_->copyFile(source, *from, target);
}

DeviceFileResult GRVAMFileSystem::recursiveCopyFileBetweenDevice(const QString &sourcePath, const QString &tarPath,
                                                                 GRVFileSystem *sourDevice)
{
    if (!mediaDirectory_)
        return noConnection();
    if (sourDevice && !sourDevice->isIOSDevice())
        return DeviceFileResult::failure(AFCStatus::NotSupported, QStringLiteral("Source is not a device"));
    AFCDirectoryAccess *from = sourDevice ? sourDevice->afcMediaDirectory() : mediaDirectory_.get();
    if (!from)
        return noConnection();
    return mediaDirectory_->recursiveCopyFile(sourcePath, *from, tarPath);
}

DeviceFileResult GRVAMFileSystem::startSync(bool lock, const std::atomic<bool> *stop)
{
    std::lock_guard guard(syncMutex_);
    if (isSyncing_)
        return DeviceFileResult::success();
    if (!mediaDirectory_)
        return noConnection();
    if (notifications_)
        (void)notifications_->postNotification(kSyncWillStart);
    if (!lock) {
        isSyncing_ = true;
        return DeviceFileResult::success();
    }
    // Read-write opening creates the lock file when missing and keeps an existing
    // one: another holder's lock stays on the same file and is honoured.
    std::optional<AFCFileReference> file = mediaDirectory_->openForReadWrite(kSyncLockPath);
    if (!file) {
        const QString error = mediaDirectory_->lasterror();
        qCWarning(lcDevice) << "sync lock file could not be opened:" << error;
        if (notifications_)
            (void)notifications_->postNotification(kSyncDidFinish);
        return syncLockFailure(mediaDirectory_->lastStatus(), error);
    }
    if (notifications_)
        (void)notifications_->postNotification(kSyncLockRequest);
    if (!file->lock(lockAttempts_, lockPause_, stop)) {
        const bool stopped = stop && stop->load();
        const AFCStatus status = file->lastStatus();
        const QString error = stopped ? QStringLiteral("stopped") : file->lasterror();
        (void)file->closeFile();
        if (notifications_)
            (void)notifications_->postNotification(kSyncDidFinish);
        qCWarning(lcDevice) << "sync lock not taken:" << error;
        if (stopped)
            return DeviceFileResult::failure(AFCStatus::Internal, QStringLiteral("Sync lock not taken: stopped"));
        return syncLockFailure(status, error);
    }
    syncLockFile_ = std::move(file);
    isSyncing_ = true;
    return DeviceFileResult::success();
}

bool GRVAMFileSystem::syncLockLost() const
{
    std::lock_guard guard(syncMutex_);
    return isSyncing_ && syncLockFile_ && syncLockFile_->wasCut();
}

void GRVAMFileSystem::endSync()
{
    std::lock_guard guard(syncMutex_);
    if (!mediaDirectory_ || !isSyncing_)
        return;
    if (syncLockFile_ && syncLockFile_->wasCut()) {
        qCInfo(lcDevice) << "the sync lock went with its connection";
        syncLockFile_.reset();
    }
    if (syncLockFile_) {
        if (!syncLockFile_->unLock())
            qCWarning(lcDevice) << "sync lock release failed:" << syncLockFile_->lasterror();
        if (!syncLockFile_->closeFile())
            qCWarning(lcDevice) << "sync lock file close failed:" << syncLockFile_->lasterror();
        syncLockFile_.reset();
    }
    isSyncing_ = false;
    if (notifications_)
        (void)notifications_->postNotification(kSyncDidFinish);
}
