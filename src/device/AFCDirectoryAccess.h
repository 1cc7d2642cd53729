#pragma once

#include "AFCConnection.h"
#include "AFCFileReference.h"
#include "AFCLanes.h"
#include "AMFileEntity.h"
#include "DeviceFileAnswer.h"
#include "DevicePathAnswer.h"
#include "DeviceFileResult.h"
#include "DeviceReach.h"
#include "FolderWalkOptions.h"
#include "GRVResultList.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AMDevice;
class NotificationCenter;
template <typename T>
struct DeviceFileValue;

// One connection to a device's file service, carrying every file operation on
// device paths: information, listings, folders, removal, renaming, links, open
// files, copies between the computer and the device, the zip export and the
// folder walk of the junk scans. The work is done by one part per role (AFCFileVerbs,
// AFCCopyEngine, AFCZipExport, AFCFolderWalk on a shared AFCAccessSession); this
// class is the one the system calls.
//
// Errors: an operation that returns a DeviceFileResult reports its failure there, with
// the status and the text. An operation that returns a value (optional, Boolean, size)
// reports it as "none"; the reason is lasterror() and lastStatus(), which always hold the
// last failure of any operation on this object (the text of the failed result), so
// they can be read after either kind. A successful copy clears the text.
class AFCDirectoryAccess {
public:
    // Copies move pieces of this size: large enough that the link, not the round
    // trips, bounds the throughput.
    static constexpr qint64 kCopyChunkSize = 1024 * 1024;

    // A null connection gives a closed access object (every operation fails).
    explicit AFCDirectoryAccess(std::shared_ptr<AFCConnection> connection);
    virtual ~AFCDirectoryAccess();
    AFCDirectoryAccess(const AFCDirectoryAccess &) = delete;
    AFCDirectoryAccess &operator=(const AFCDirectoryAccess &) = delete;

    // Where the copy notifications go (the default centre unless set).
    void setNotificationCenter(NotificationCenter *center);

    // The device the connection reaches (its UDID); uploads to it that were cut are noted
    // under this key. removeCutUploads() removes the temporary files of uploads to this device
    // that were cut (the device went away before they could be removed): done when the device
    // is connected again. The number removed.
    void setDeviceKey(const QString &key);
    QString deviceKey() const;
    int removeCutUploads();

    [[nodiscard]] bool ensureConnectionIsOpen();
    void close();
    QString lasterror() const;
    // The status of the last failure (Success before any).
    AFCStatus lastStatus() const;

    // --- information and listings
    [[nodiscard]] std::optional<QVariantMap> getFileInfo(const QString &path);
    [[nodiscard]] bool fileExistsAtPath(const QString &path);
    // Whether the path is there, as the device answered (see DeviceFileAnswer).
    [[nodiscard]] DeviceFileAnswer fileAnswer(const QString &path);
    // What the device says of the path, with its state when it is there (DevicePathAnswer).
    [[nodiscard]] DevicePathAnswer pathAnswer(const QString &path);
    [[nodiscard]] std::optional<QVariantMap> deviceInfo();
    [[nodiscard]] std::optional<QStringList> directoryContents(const QString &path);
    [[nodiscard]] std::optional<QList<AMFileEntity>> getItemInDirectory(const QString &path);
    [[nodiscard]] std::optional<QList<AMFileEntity>> getItemInDirWithoutRootDir(const QString &path);
    [[nodiscard]] std::optional<QList<AMFileEntity>> recursiveDirectoryContents(const QString &path);
    [[nodiscard]] std::optional<QList<AMFileEntity>> recursiveDirectoryContentsDics(const QString &path);
    [[nodiscard]] qint64 getFolderSize(const QString &path);

    // Many questions at once, side by side: on this connection and on more that open makes
    // (see AFCLanes). Null when the connection is closed.
    [[nodiscard]] std::unique_ptr<AFCLanes> lanes(AFCLanes::Opener open, int width = AFCLanes::kWidth) const;

    // --- changes
    DeviceFileResult mkdir(const QString &path);
    DeviceFileResult unlink(const QString &path);
    // A folder with everything in it. Links, inside it or the path itself, are removed as
    // links: what they point at is never listed nor removed.
    DeviceFileResult unlinkFolder(const QString &path);
    DeviceFileResult unlinkFolder(const QString &path, bool notDelFirstFolder);
    DeviceFileResult rename(const QString &oldPath, const QString &newPath);
    DeviceFileResult link(const QString &path, const QString &target);
    DeviceFileResult symlink(const QString &path, const QString &target);
    DeviceFileResult setmodtime(const QString &path, const QDateTime &date);

    // --- open files
    [[nodiscard]] std::optional<AFCFileReference> openForRead(const QString &path);
    [[nodiscard]] std::optional<AFCFileReference> openForWrite(const QString &path);
    [[nodiscard]] std::optional<AFCFileReference> openForReadWrite(const QString &path);

    // --- copies. Success only when every byte was read and written; a failed
    // copy leaves no partial target. Device targets are written under a
    // temporary name and renamed into place.
    DeviceFileResult copyRemoteFile(const QString &devicePath, const QString &localPath);
    DeviceFileResult copyLocalFile(const QString &localPath, const QString &devicePath);
    DeviceFileResult copyDataToFile(const QByteArray &data, const QString &devicePath);
    DeviceFileResult copyLocalFileWithCoverWrite(const QString &localPath, const QString &devicePath);
    DeviceFileResult copyFile(const QString &sourcePath, const QString &targetPath);
    DeviceFileResult copyFile(const QString &sourcePath, AFCDirectoryAccess &sourcAFCDir, const QString &targetPath);
    DeviceFileResult copyDeviceFileWithCoverWrite(const QString &sourcePath, const QString &targetPath);

    // Folder copies: success only when every entry was copied.
    DeviceFileResult recursiveCopyRemoteFile(const QString &deviceFolder, const QString &localFolder);
    DeviceFileResult recursiveCopyFile(const QString &sourceFolder, const QString &targetFolder);
    DeviceFileResult recursiveCopyFile(const QString &sourceFolder, AFCDirectoryAccess &sourcAFCDir,
                                       const QString &targetFolder);
    DeviceFileResult copyDeviceFolderWithCoverWrite(const QString &sourceFolder, const QString &targetFolder);
    DeviceFileResult recursiveCopyLocalFile(const QString &localFolder, const QString &deviceFolder);
    DeviceFileResult copyLocalFile(const QString &localPath, const QString &deviceFolder, qint64 *transLength);

    // A device file or folder packed into a zip archive on the computer.
    DeviceFileResult exportZipFile(const QString &zipPath, const QString &remoteFilePath);

    // --- the folder walk of the junk scans (see ScanStatus). Returns false when
    // a folder could not be opened; a stop ends the walk with true.
    bool queryAllItemInDirectory(const QString &path, const FolderWalkOptions &options);

    static uint32_t fileTypeFromIfmt(const QString &ifmt);
    // A file's information as the service lists it: times as dates, numbers as numbers.
    static QVariantMap fileInfoFrom(const AFCKeyValues &pairs);

    // Starts a file service on the device (inside its connect and session
    // bracket) and opens a connection on it; null when the device refused.
    static std::shared_ptr<AFCConnection> openServiceConnection(AMDevice &device, const QString &serviceName);
    // Once a slow answer cut the connection off on a device that still answers, the next
    // operation opens a fresh one to this service of `device`, while the device object lives.
    void reopensOn(AMDevice &device, const QString &serviceName);
    // Another access to the same service on a connection of its own, opened now (see
    // reopensOn) and carrying only what its holder asks: nothing this object does reaches it,
    // and a cut of it is never mended behind its holder's back. Null when no way to open one
    // was set or the device refused.
    [[nodiscard]] std::unique_ptr<AFCDirectoryAccess> openAnother() const;

    // Whether the device of this service is still there and answering (see DeviceReach): the
    // one answer hasStoppedAnswering and hasLeft give in parts.
    DeviceReach reach() const;
    // The device is attached and counts as silent now: requests went unanswered and it did not
    // answer a quick question since. A later request asks it again (at most once every few
    // seconds). Never true for a device that was unplugged.
    bool hasStoppedAnswering() const;
    // The device this service belongs to is no longer attached (unplugged): every request
    // fails from now on. Asks the device multiplexer; false when the device is not known.
    bool hasLeft() const;

protected:
    std::shared_ptr<AFCConnection> connection() const;

private:
    struct Roles;
    // The device's own state, as this service's connection shares it.
    bool countedSilent() const;

    // Keeps a failure as the last one; the result unchanged.
    DeviceFileResult remember(DeviceFileResult result);
    // The same for a copy: a successful one clears the text.
    DeviceFileResult rememberCopy(DeviceFileResult result);
    template <typename T>
    std::optional<T> remember(DeviceFileValue<T> value);

    std::unique_ptr<Roles> roles_;
    mutable std::mutex mutex_;
    QString lasterror_;
    AFCStatus lastStatus_ = AFCStatus::Success;
};
