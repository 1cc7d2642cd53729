#pragma once

#include "AFCCrashLogDirectory.h"
#include "AFCMediaDirectory.h"
#include "AMNotificationProxy.h"
#include "GRVFileSystem.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// The device file system of a connected device: its shared media-area
// connection (used from several threads), the crash-log connection, the
// notification proxy and the device sync lock. The lock lives on a media-area
// connection of its own that carries nothing else: an answer cut off on any other
// file work never frees it.
class GRVAMFileSystem : public GRVFileSystem {
public:
    static inline const QString kSyncLockPath = QStringLiteral("/com.apple.itunes.lock_sync");
    static inline const QString kSyncWillStart = QStringLiteral("com.apple.itunes-mobdev.syncWillStart");
    static inline const QString kSyncLockRequest = QStringLiteral("com.apple.itunes-mobdev.syncLockRequest");
    static inline const QString kSyncDidFinish = QStringLiteral("com.apple.itunes-mobdev.syncDidFinish");

    // Each part may be missing when the device refused it; operations then fail.
    GRVAMFileSystem(std::unique_ptr<AFCMediaDirectory> mediaDirectory,
                    std::unique_ptr<AMNotificationProxy> notifications,
                    std::unique_ptr<AFCCrashLogDirectory> crashLogDirectory);
    ~GRVAMFileSystem() override;

    // Opens the media area when the device did not give it at load (its start went unanswered on
    // a busy phone): the next operation opens it with `open`, and so does each one after until it
    // is there. `deviceKey` is the device's UDID, for reach() while it is missing.
    using MediaOpener = std::function<std::unique_ptr<AFCMediaDirectory>()>;
    void opensMissingMediaWith(MediaOpener open, const QString &deviceKey);

    // How long startSync waits for a lock that someone else holds: `attempts`
    // tries, `pause` apart (40 tries a second apart unless set).
    void setSyncLockWait(int attempts, std::chrono::milliseconds pause);

    bool isSyncing() const override;
    AMNotificationProxy *notifications() const { return notifications_.get(); }

    bool fileExistsAtPath(const QString &path) override;
    qint64 getFileLength(const QString &path) override;
    qint64 getFolderSize(const QString &path) override;
    DeviceFileResult unlink(const QString &path) override;
    DeviceFileResult unlinkFolder(const QString &path) override;
    DeviceFileResult mkDir(const QString &path) override;
    DeviceFileResult rename(const QString &oldPath, const QString &newPath) override;
    DeviceFileResult moveFileToDestPath(const QString &oldPath, const QString &destPath) override;
    std::optional<QList<AMFileEntity>> getItemInDirectory(const QString &path) override;
    std::optional<QList<AMFileEntity>> getItemInDirWithoutRootDir(const QString &path) override;
    std::optional<QList<AMFileEntity>> recursiveDirectoryContentsDics(const QString &path) override;
    std::optional<AFCFileReference> openForRead(const QString &path) override;
    std::optional<AFCFileReference> openForWrite(const QString &path) override;
    std::optional<AFCFileReference> openForReadWrite(const QString &path) override;
    DeviceFileResult copyRemoteFile(const QString &devicePath, const QString &localPath) override;
    DeviceFileResult copyLocalFile(const QString &localPath, const QString &devicePath) override;
    DeviceFileResult copyDataToFile(const QByteArray &data, const QString &devicePath) override;
    DeviceFileResult copyFile(const QString &sourcePath, const QString &copyTo) override;
    DeviceFileResult linkFile(const QString &sourcePath, const QString &linkPath) override;
    AFCDirectoryAccess *afcMediaDirectory() const override { return media(); }
    AFCDirectoryAccess *afcCrashlogsDirectory() const override { return crashLogDirectory_.get(); }

    // Copies between two devices (or from the computer when the source is not an
    // iOS device); the result says whether the copy went through.
    DeviceFileResult copyFileBetweenDevice(const QString &sourceName, const QString &sourDriverLetter,
                                           const QString &targFileName, const QString &targDriverLetter,
                                           GRVFileSystem *sourDevice);
    DeviceFileResult recursiveCopyFileBetweenDevice(const QString &sourcePath, const QString &tarPath,
                                                    GRVFileSystem *sourDevice);

    // Takes the device sync lock: announces the sync, opens a connection for the
    // lock alone, opens (or creates) the lock file on it without removing anyone's
    // existing one, and waits a bounded time for the exclusive lock; a set stop
    // flag ends the wait. Fails, and leaves nothing held, when the lock was not
    // taken, saying why: Busy only when the device said another holds it; a
    // request the device did not answer is TimedOut. Taking it again while held
    // succeeds at once.
    DeviceFileResult startSync(bool lock = true, const std::atomic<bool> *stop = nullptr) override;
    // Releases the lock, closes its connection and announces the end of the sync;
    // nothing when not syncing.
    void endSync() override;
    // The lock's own connection was cut (the device gives a lock up with its
    // connection) or its file is no longer open.
    bool syncLockLost() override;

protected:
    DeviceReach missingMediaReach() const override;
    const AFCDirectoryAccess *mediaDirectoryIfOpen() const override { return mediaOpen_.load(std::memory_order_acquire); }

private:
    // The media area, opened first when it is missing and an opener is set; null when it is
    // still missing.
    AFCMediaDirectory *media() const;

    // Set once: from then on media() reads it without a lock.
    mutable std::unique_ptr<AFCMediaDirectory> mediaDirectory_;
    mutable std::atomic<AFCMediaDirectory *> mediaOpen_{nullptr};
    mutable std::mutex mediaOpenMutex_;   // guards the opening and what follows
    MediaOpener openMedia_;
    QString mediaDeviceKey_;
    std::unique_ptr<AMNotificationProxy> notifications_;
    std::unique_ptr<AFCCrashLogDirectory> crashLogDirectory_;

    mutable std::mutex syncMutex_;
    bool isSyncing_ = false;
    std::unique_ptr<AFCDirectoryAccess> syncLockAccess_;   // the lock's own connection
    std::optional<AFCFileReference> syncLockFile_;         // open on syncLockAccess_
    int lockAttempts_ = 40;
    std::chrono::milliseconds lockPause_{1000};
};
