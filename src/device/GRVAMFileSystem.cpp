/*
 * Passes file operations on to a device's media area and runs the sync session that holds the
 * device's sync lock. File operations first fetch the area through media(), which opens a missing
 * one on demand, and answer with a failure, zero, false or nothing when there is none. startSync
 * takes the lock on a connection of its own, syncLockLost asks whether it still holds, and
 * endSync, also called by the destructor, gives it up. One mutex guards the sync state and another
 * the opening of the area.
 */
#include "GRVAMFileSystem.h"

#include "DeviceLog.h"

namespace {
// The shared answer when no media area can be had. Its status is one that
// DevicePathAnswer::ofFailure reads as no answer, so it is never taken for "not there" or a
// refusal.
DeviceFileResult noConnection()
{
    return DeviceFileResult::failure(AFCStatus::ConnectionLost, QStringLiteral("Connection is not open"));
}

// Why the sync lock was not taken, in words the user can act on. silent: the device counts as
// stopped answering (a request left without an answer by a device that answers its quick
// question is one it did not answer).
DeviceFileResult syncLockFailure(AFCStatus status, bool silent = false)
{
    QString why;
    switch (status) {
    case AFCStatus::TimedOut:
        // Lower case because the words follow the colon of "Sync lock not taken: ".
        why = DeviceFileResult::noAnswerWords(silent).toLower();
        break;
    case AFCStatus::Busy:
        why = QStringLiteral("another program holds it");
        break;
    // Both statuses leave here as NotSupported, so a caller has a single case to test for a device
    // without the lock.
    case AFCStatus::NotSupported:
    case AFCStatus::InvalidArgument:
        status = AFCStatus::NotSupported;
        why = QStringLiteral("the device does not support it");
        break;
    case AFCStatus::ConnectionLost:
        why = QStringLiteral("the connection to the device was lost");
        break;
    case AFCStatus::PermissionDenied:
        why = QStringLiteral("the device refused the lock file");
        break;
    // The status is passed on unchanged; only the words are general.
    default:
        why = QStringLiteral("the device answered with an error");
        break;
    }
    // The library's call and code stay in the log, where the caller wrote them.
    return DeviceFileResult::failure(status, QStringLiteral("Sync lock not taken: %1").arg(why));
}
} // namespace

// Takes ownership of all three parts. The media directory may be null: media() then tries the
// opener set by opensMissingMediaWith. The iTunes folder path starts with a slash and ends without
// one, while the three paths after it are the other way round, which matters when joining them.
GRVAMFileSystem::GRVAMFileSystem(std::unique_ptr<AFCMediaDirectory> mediaDirectory,
                                 std::unique_ptr<AMNotificationProxy> notifications,
                                 std::unique_ptr<AFCCrashLogDirectory> crashLogDirectory)
    : mediaDirectory_(std::move(mediaDirectory)), notifications_(std::move(notifications)),
      crashLogDirectory_(std::move(crashLogDirectory))
{
    mediaOpen_.store(mediaDirectory_.get());
    isIOSDevice_ = true;
    driveLetter_ = QStringLiteral("/");
    itunesFolderPath_ = QStringLiteral("/iTunes_Control/iTunes");
    ipodControlFolderPath_ = QStringLiteral("iTunes_Control/");
    artworkFolderPath_ = QStringLiteral("iTunes_Control/Artwork/");
    photoFolderPath_ = QStringLiteral("Photos/");
}

GRVAMFileSystem::~GRVAMFileSystem()
{
    // The sync ends first, while the connections it needs are still there; after that the lock's
    // handle goes before the connection it was opened on.
    endSync();
    syncLockFile_.reset();
    syncLockAccess_.reset();
    crashLogDirectory_.reset();
}

void GRVAMFileSystem::setSyncLockWait(int attempts, std::chrono::milliseconds pause)
{
    std::lock_guard lock(syncMutex_);
    // At least one attempt is made: 0 or a negative number counts as 1. The mutex keeps the values
    // from changing while startSync is using them.
    lockAttempts_ = std::max(attempts, 1);
    lockPause_ = pause;
}

void GRVAMFileSystem::opensMissingMediaWith(MediaOpener open, const QString &deviceKey)
{
    const std::lock_guard lock(mediaOpenMutex_);
    openMedia_ = std::move(open);
    mediaDeviceKey_ = deviceKey;
}

// Gives the media area, opening it when missing. The first load spares callers the lock once the
// area is open. Otherwise one caller at a time tries the opener, and a failed try leaves the
// pointer null, so the next call tries again. The opener runs with the lock held and must not call
// back into media(). An area once open is not replaced, so the returned pointer stays good as long
// as this object.
AFCMediaDirectory *GRVAMFileSystem::media() const
{
    if (AFCMediaDirectory *const open = mediaOpen_.load(std::memory_order_acquire))
        return open;
    const std::lock_guard lock(mediaOpenMutex_);
    // Tested again under the lock: another thread may have opened the area while this one waited.
    if (!mediaDirectory_ && openMedia_) {
        qCInfo(lcDevice) << "the media area was missing: opening it" << mediaDeviceKey_;
        mediaDirectory_ = openMedia_();
        if (mediaDirectory_)
            qCInfo(lcDevice) << "the media area is open now" << mediaDeviceKey_;
    }
    // The release store pairs with the acquire load above, so a thread that sees the pointer
    // without the lock also sees the finished object.
    mediaOpen_.store(mediaDirectory_.get(), std::memory_order_release);
    return mediaDirectory_.get();
}

// The key is copied and the lock dropped before the question, which may go to the multiplexer and
// be slow; callers of media() need not wait for it. The answer is Gone or Silent, never Answering,
// and Silent for an empty key.
DeviceReach GRVAMFileSystem::missingMediaReach() const
{
    QString key;
    {
        const std::lock_guard lock(mediaOpenMutex_);
        key = mediaDeviceKey_;
    }
    // Attached without its media area: its file service does not answer.
    return DeviceReachRule::decide(key, true);
}

bool GRVAMFileSystem::isSyncing() const
{
    // startSync and endSync hold this mutex from start to end, so the answer waits for them and
    // never shows a lock half taken.
    std::lock_guard lock(syncMutex_);
    return isSyncing_;
}

// False also when there is no media area, so it does not prove that the file is missing.
bool GRVAMFileSystem::fileExistsAtPath(const QString &path)
{
    AFCMediaDirectory *const area = media();
    return area && area->fileExistsAtPath(path);
}

// Zero stands for an empty file, a file whose information could not be had and a missing media
// area alike.
qint64 GRVAMFileSystem::getFileLength(const QString &path)
{
    AFCMediaDirectory *const area = media();
    if (!area)
        return 0;
    const auto info = area->getFileInfo(path);
    return info ? info->value(QStringLiteral("st_size")).toLongLong() : 0;
}

qint64 GRVAMFileSystem::getFolderSize(const QString &path)
{
    AFCMediaDirectory *const area = media();
    return area ? area->getFolderSize(path) : 0;
}

// Like the operations below, it fetches the area afresh, so one opened late serves the next call
// without any reset.
DeviceFileResult GRVAMFileSystem::unlink(const QString &path)
{
    AFCMediaDirectory *const area = media();
    return area ? area->unlink(path) : noConnection();
}

DeviceFileResult GRVAMFileSystem::unlinkFolder(const QString &path)
{
    AFCMediaDirectory *const area = media();
    return area ? area->unlinkFolder(path) : noConnection();
}

DeviceFileResult GRVAMFileSystem::mkDir(const QString &path)
{
    AFCMediaDirectory *const area = media();
    return area ? area->mkdir(path) : noConnection();
}

DeviceFileResult GRVAMFileSystem::rename(const QString &oldPath, const QString &newPath)
{
    AFCMediaDirectory *const area = media();
    return area ? area->rename(oldPath, newPath) : noConnection();
}

// A move is a plain rename, so destPath is the full new path, not the folder to move into.
DeviceFileResult GRVAMFileSystem::moveFileToDestPath(const QString &oldPath, const QString &destPath)
{
    return rename(oldPath, destPath);
}

// No value means the folder could not be listed for want of a media area, or as the area itself
// reports; an empty list is a different answer.
std::optional<QList<AMFileEntity>> GRVAMFileSystem::getItemInDirectory(const QString &path)
{
    AFCMediaDirectory *const area = media();
    return area ? area->getItemInDirectory(path) : std::nullopt;
}

std::optional<QList<AMFileEntity>> GRVAMFileSystem::getItemInDirWithoutRootDir(const QString &path)
{
    AFCMediaDirectory *const area = media();
    return area ? area->getItemInDirWithoutRootDir(path) : std::nullopt;
}

std::optional<QList<AMFileEntity>> GRVAMFileSystem::recursiveDirectoryContentsDics(const QString &path)
{
    AFCMediaDirectory *const area = media();
    return area ? area->recursiveDirectoryContentsDics(path) : std::nullopt;
}

std::optional<AFCFileReference> GRVAMFileSystem::openForRead(const QString &path)
{
    AFCMediaDirectory *const area = media();
    return area ? area->openForRead(path) : std::nullopt;
}

std::optional<AFCFileReference> GRVAMFileSystem::openForWrite(const QString &path)
{
    AFCMediaDirectory *const area = media();
    return area ? area->openForWrite(path) : std::nullopt;
}

std::optional<AFCFileReference> GRVAMFileSystem::openForReadWrite(const QString &path)
{
    AFCMediaDirectory *const area = media();
    return area ? area->openForReadWrite(path) : std::nullopt;
}

DeviceFileResult GRVAMFileSystem::copyRemoteFile(const QString &devicePath, const QString &localPath)
{
    AFCMediaDirectory *const area = media();
    return area ? area->copyRemoteFile(devicePath, localPath) : noConnection();
}

DeviceFileResult GRVAMFileSystem::copyLocalFile(const QString &localPath, const QString &devicePath)
{
    AFCMediaDirectory *const area = media();
    return area ? area->copyLocalFile(localPath, devicePath) : noConnection();
}

DeviceFileResult GRVAMFileSystem::copyDataToFile(const QByteArray &data, const QString &devicePath)
{
    AFCMediaDirectory *const area = media();
    return area ? area->copyDataToFile(data, devicePath) : noConnection();
}

DeviceFileResult GRVAMFileSystem::copyFile(const QString &sourcePath, const QString &copyTo)
{
    AFCMediaDirectory *const area = media();
    return area ? area->copyFile(sourcePath, copyTo) : noConnection();
}

DeviceFileResult GRVAMFileSystem::linkFile(const QString &sourcePath, const QString &linkPath)
{
    AFCMediaDirectory *const area = media();
    // The link's own path goes first here, the reverse of this method's order.
    return area ? area->link(linkPath, sourcePath) : noConnection();
}

// Copies one file onto this device. A source that is no iOS device is read as a local file, a null
// source means this device itself, and any other is read through its own media area.
DeviceFileResult GRVAMFileSystem::copyFileBetweenDevice(const QString &sourceName, const QString &sourDriverLetter,
                                                        const QString &targFileName, const QString &targDriverLetter,
                                                        GRVFileSystem *sourDevice)
{
    AFCMediaDirectory *const area = media();
    if (!area)
        return noConnection();
    // The letters are put in front as they are, with no separator added: "/" and "Photos/a.jpg"
    // give "/Photos/a.jpg".
    const QString source = sourDriverLetter + sourceName;
    const QString target = targDriverLetter + targFileName;
    if (sourDevice && !sourDevice->isIOSDevice())
        return area->copyLocalFile(source, target);
    AFCDirectoryAccess *from = sourDevice ? sourDevice->afcMediaDirectory() : media();
    // This device's area is open by now, but the source's may still be missing.
    if (!from)
        return noConnection();
    return area->copyFile(source, *from, target);
}

// Unlike the single-file copy, this one refuses a source that is no iOS device, and it takes both
// paths as complete, without drive letters.
DeviceFileResult GRVAMFileSystem::recursiveCopyFileBetweenDevice(const QString &sourcePath, const QString &tarPath,
                                                                 GRVFileSystem *sourDevice)
{
    AFCMediaDirectory *const area = media();
    if (!area)
        return noConnection();
    if (sourDevice && !sourDevice->isIOSDevice())
        return DeviceFileResult::failure(AFCStatus::NotSupported, QStringLiteral("Source is not a device"));
    AFCDirectoryAccess *from = sourDevice ? sourDevice->afcMediaDirectory() : media();
    if (!from)
        return noConnection();
    return area->recursiveCopyFile(sourcePath, *from, tarPath);
}

// Announces the sync, then opens a separate connection, opens the lock file on it and asks for the
// lock; the members are set only when all of that worked. Syncs are not counted: a call during a
// running sync succeeds at once and changes nothing, and one endSync ends it. The stop flag is
// handed to the lock attempts, so a waiting request can be given up.
DeviceFileResult GRVAMFileSystem::startSync(bool lock, const std::atomic<bool> *stop)
{
    std::lock_guard guard(syncMutex_);
    if (isSyncing_)
        return DeviceFileResult::success();
    // media() takes its own mutex inside this one. That order must be kept, so an opener must not
    // call the sync methods.
    AFCMediaDirectory *const area = media();
    if (!area)
        return noConnection();
    if (notifications_)
        (void)notifications_->postNotification(kSyncWillStart);
    // A sync without the lock sets the flag alone: syncLockLost then answers false, and endSync
    // has only the notification to post.
    if (!lock) {
        isSyncing_ = true;
        return DeviceFileResult::success();
    }
    // Every failure after the announcement leaves through here, so that each "will start" the
    // device was told is followed by a "did finish".
    const auto notTaken = [this](DeviceFileResult why) {
        if (notifications_)
            (void)notifications_->postNotification(kSyncDidFinish);
        return why;
    };
    // The lock's own connection: a slow answer to any other file work cuts that work's
    // connection, and the device gives a lock up with the connection it was taken on.
    std::unique_ptr<AFCDirectoryAccess> access = area->openAnother();
    if (!access) {
        qCWarning(lcDevice) << "no connection could be opened for the sync lock";
        // There is no new connection to ask, so the media area tells whether the device is silent;
        // if so the failure reads as a timeout rather than a lost connection.
        const bool silent = area->hasStoppedAnswering();
        return notTaken(syncLockFailure(silent ? AFCStatus::TimedOut : AFCStatus::ConnectionLost, silent));
    }
    // Read-write opening creates the lock file when missing and keeps an existing
    // one: another holder's lock stays on the same file and is honoured.
    std::optional<AFCFileReference> file = access->openForReadWrite(kSyncLockPath);
    if (!file) {
        const QString error = access->lasterror();
        qCWarning(lcDevice) << "sync lock file could not be opened:" << error;
        return notTaken(syncLockFailure(access->lastStatus(), access->hasStoppedAnswering()));
    }
    if (notifications_)
        (void)notifications_->postNotification(kSyncLockRequest);
    if (!file->lock(lockAttempts_, lockPause_, stop)) {
        // Status and error are read before the file is closed, so that closing cannot change what
        // is reported. A stop set by now takes precedence over any other reason.
        const bool stopped = stop && stop->load();
        const AFCStatus status = file->lastStatus();
        const QString error = stopped ? QStringLiteral("stopped") : file->lasterror();
        // A lock request without an answer may still be granted: closing its connection, with
        // this access, gives it up wherever it stands.
        if (!file->wasCut())
            (void)file->closeFile();
        qCWarning(lcDevice) << "sync lock not taken:" << error;
        if (stopped)
            return notTaken(DeviceFileResult::failure(AFCStatus::Internal, QStringLiteral("Sync lock not taken: stopped")));
        return notTaken(syncLockFailure(status, access->hasStoppedAnswering()));
    }
    // Until here both were locals, so an early return dropped the handle first and then its
    // connection. From here on the lock lasts until endSync.
    syncLockAccess_ = std::move(access);
    syncLockFile_ = std::move(file);
    isSyncing_ = true;
    return DeviceFileResult::success();
}

// Only reports: the sync still counts as running after a true answer, and endSync is still needed.
// Without a sync, or in one started without the lock, there is nothing to lose and the answer is
// false.
bool GRVAMFileSystem::syncLockLost()
{
    std::lock_guard guard(syncMutex_);
    if (!isSyncing_ || !syncLockFile_)
        return false;
    // Settled from the handle's own state first, which spares a request on a connection already
    // known to be gone.
    if (syncLockFile_->wasCut() || !syncLockFile_->isOpen())
        return true;
    // The device gives a lock up with the connection it was taken on, and a device may drop that
    // connection alone (its services restarting): only the lock's own connection can tell. Asked
    // for the lock again on its own handle, the holder gets it at once; a connection the device
    // dropped, or a lock another program holds by now, does not.
    if (syncLockFile_->lock(1, std::chrono::milliseconds(0)))
        return false;
    qCWarning(lcDevice) << "the sync lock is no longer ours:" << syncLockFile_->lasterror();
    return true;
}

// Does nothing when no sync runs, so calling it twice, or again from the destructor, is harmless.
void GRVAMFileSystem::endSync()
{
    std::lock_guard guard(syncMutex_);
    if (!media() || !isSyncing_)
        return;
    if (syncLockFile_ && syncLockFile_->wasCut()) {
        qCInfo(lcDevice) << "the sync lock went with its connection";
        // Dropped without unlocking or closing, since the connection that would carry those calls
        // is gone.
        syncLockFile_.reset();
    }
    if (syncLockFile_) {
        // Failures to unlock or close are only logged: the steps below must still run, or the
        // object would count as syncing for good.
        if (!syncLockFile_->unLock())
            qCWarning(lcDevice) << "sync lock release failed:" << syncLockFile_->lasterror();
        if (!syncLockFile_->closeFile())
            qCWarning(lcDevice) << "sync lock file close failed:" << syncLockFile_->lasterror();
        syncLockFile_.reset();
    }
    // The connection goes after the handle opened on it. Its end also gives up a lock whose
    // release failed.
    syncLockAccess_.reset();
    isSyncing_ = false;
    if (notifications_)
        (void)notifications_->postNotification(kSyncDidFinish);
}
