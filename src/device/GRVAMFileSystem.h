#pragma once

#include "AFCCrashLogDirectory.h"
#include "AFCMediaDirectory.h"
#include "AMNotificationProxy.h"
#include "GRVFileSystem.h"

#include <chrono>
#include <memory>
#include <mutex>

// The device file system of a connected device: its shared media-area
// connection (used from several threads), the crash-log connection, the
// notification proxy and the device sync lock.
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
    AFCDirectoryAccess *afcMediaDirectory() const override { return mediaDirectory_.get(); }
    AFCDirectoryAccess *afcCrashlogsDirectory() const override { return crashLogDirectory_.get(); }

    // Copies between two devices (or from the computer when the source is not an
    // iOS device); the result says whether the copy went through.
    DeviceFileResult copyFileBetweenDevice(const QString &sourceName, const QString &sourDriverLetter,
                                           const QString &targFileName, const QString &targDriverLetter,
                                           GRVFileSystem *sourDevice);
    DeviceFileResult recursiveCopyFileBetweenDevice(const QString &sourcePath, const QString &tarPath,
                                                    GRVFileSystem *sourDevice);

    // Takes the device sync lock: announces the sync, opens (or creates) the
    // lock file without removing anyone's existing one, and waits a bounded time
    // for the exclusive lock; a set stop flag ends the wait. Fails, and leaves
    // nothing held, when the lock was not taken. Taking it again while held
    // succeeds at once.
    DeviceFileResult startSync(bool lock = true, const std::atomic<bool> *stop = nullptr) override;
    // Releases the lock and announces the end of the sync; nothing when not syncing.
    void endSync() override;
    bool syncLockLost() const override;

private:
    std::unique_ptr<AFCMediaDirectory> mediaDirectory_;
    std::unique_ptr<AMNotificationProxy> notifications_;
    std::unique_ptr<AFCCrashLogDirectory> crashLogDirectory_;

    mutable std::mutex syncMutex_;
    bool isSyncing_ = false;
    std::optional<AFCFileReference> syncLockFile_;
    int lockAttempts_ = 40;
    std::chrono::milliseconds lockPause_{1000};
};
