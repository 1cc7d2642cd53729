#pragma once

#include "AFCFileReference.h"
#include "AMFileEntity.h"
#include "DeviceFileAnswer.h"
#include "DeviceFileResult.h"
#include "DeviceFileState.h"
#include "DevicePathAnswer.h"
#include "DeviceReach.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <optional>

class AFCDirectoryAccess;

// The device file system: the well-known device paths and every file operation
// the other layers use. This base has no device: its operations fail or give
// nothing; GRVAMFileSystem carries them out on a device.
class GRVFileSystem {
public:
    GRVFileSystem();
    virtual ~GRVFileSystem();
    GRVFileSystem(const GRVFileSystem &) = delete;
    GRVFileSystem &operator=(const GRVFileSystem &) = delete;

    bool isIOSDevice() const { return isIOSDevice_; }
    virtual bool isSyncing() const { return false; }

    // --- paths
    QString driveLetter() const { return driveLetter_; }
    QString iPodControlPath() const;
    QString iTunesFolderPath() const;
    QString artworkFolderPath() const;
    QString photoFolderPath() const;
    QString artworkDBPath() const;
    QString photoDBPath() const;
    QString iTunesSDPath() const;
    QString playCountPath() const;
    QString iTunesLockPath() const;
    void setDriveLetter(const QString &v) { driveLetter_ = v; }
    void setiPodControlPath(const QString &v) { ipodControlFolderPath_ = v; }
    void setiTunesFolderPath(const QString &v) { itunesFolderPath_ = v; }
    void setArtworkFolderPath(const QString &v) { artworkFolderPath_ = v; }
    void setPhotoFolderPath(const QString &v) { photoFolderPath_ = v; }
    // The component appended to the path, every backslash turned into "/".
    static QString combinePath(const QString &path, const QString &pathComponent);

    // --- operations
    [[nodiscard]] virtual bool fileExistsAtPath(const QString &path);
    [[nodiscard]] virtual qint64 getFileLength(const QString &path);
    [[nodiscard]] virtual qint64 getFolderSize(const QString &path);
    virtual DeviceFileResult unlink(const QString &path);
    virtual DeviceFileResult unlinkFolder(const QString &path);
    virtual DeviceFileResult mkDir(const QString &path);
    virtual DeviceFileResult rename(const QString &oldPath, const QString &newPath);
    virtual DeviceFileResult moveFileToDestPath(const QString &oldPath, const QString &destPath);
    [[nodiscard]] virtual std::optional<QList<AMFileEntity>> getItemInDirectory(const QString &path);
    [[nodiscard]] virtual std::optional<QList<AMFileEntity>> getItemInDirWithoutRootDir(const QString &path);
    [[nodiscard]] virtual std::optional<QList<AMFileEntity>> recursiveDirectoryContentsDics(const QString &path);
    [[nodiscard]] virtual std::optional<AFCFileReference> openForRead(const QString &path);
    // What the file service says of the path, a link as a link; none when it is not there or
    // the device cannot be asked.
    [[nodiscard]] std::optional<DeviceFileState> fileState(const QString &path);
    // Whether the path is there, as the device answered (AFCDirectoryAccess::fileAnswer); a file
    // system of no device answers by fileExistsAtPath, one whose media area is missing NoAnswer.
    [[nodiscard]] DeviceFileAnswer fileAnswer(const QString &path);
    // What the device says of the path, its size and time when it is there (DevicePathAnswer).
    [[nodiscard]] DevicePathAnswer pathAnswer(const QString &path);
    // Up to length bytes from offset (fewer only at the end of the file); none on a failure.
    [[nodiscard]] std::optional<QByteArray> readRange(const QString &path, qint64 offset, qint64 length);
    [[nodiscard]] virtual std::optional<AFCFileReference> openForWrite(const QString &path);
    [[nodiscard]] virtual std::optional<AFCFileReference> openForReadWrite(const QString &path);
    virtual DeviceFileResult copyRemoteFile(const QString &devicePath, const QString &localPath);
    virtual DeviceFileResult copyLocalFile(const QString &localPath, const QString &devicePath);
    virtual DeviceFileResult copyDataToFile(const QByteArray &data, const QString &devicePath);
    virtual DeviceFileResult copyFile(const QString &sourcePath, const QString &copyTo);
    // A second name of the file at sourcePath (a hard link) at linkPath, which must not exist
    // yet: no byte of the file moves.
    virtual DeviceFileResult linkFile(const QString &sourcePath, const QString &linkPath);
    virtual DeviceFileResult exportZipFile(const QString &zipPath, const QString &remoteFilePath);
    virtual void eject() {}
    virtual AFCDirectoryAccess *afcMediaDirectory() const { return nullptr; }
    // Whether the device is still there and answering (AFCDirectoryAccess::reach); a device whose
    // media area could not be opened is not (see missingMediaReach) until an operation opens it.
    // Asks nothing of the device.
    DeviceReach reach() const;
    // The device stopped answering its file service (AFCDirectoryAccess::hasStoppedAnswering).
    bool hasStoppedAnswering() const;
    // The device was unplugged (AFCDirectoryAccess::hasLeft).
    bool hasLeft() const;
    virtual AFCDirectoryAccess *afcCrashlogsDirectory() const { return nullptr; }

    // The device sync lock (see GRVAMFileSystem).
    virtual DeviceFileResult startSync(bool lock = true, const std::atomic<bool> *stop = nullptr);
    virtual void endSync() {}
    // The sync lock was taken on a connection that was cut since: the device no longer holds it
    // for this program, though isSyncing still says so until endSync.
    virtual bool syncLockLost() { return false; }

protected:
    static DeviceFileResult noDevice();
    // What reach() says while the media area is missing: Answering here, where there is no device.
    virtual DeviceReach missingMediaReach() const { return DeviceReach::Answering; }
    // The media area as it is now, without opening a missing one: reach() asks no device.
    virtual const AFCDirectoryAccess *mediaDirectoryIfOpen() const { return afcMediaDirectory(); }

    bool isIOSDevice_ = false;
    QString driveLetter_;
    QString itunesFolderPath_;
    QString ipodControlFolderPath_;
    QString artworkFolderPath_;
    QString photoFolderPath_;
};
