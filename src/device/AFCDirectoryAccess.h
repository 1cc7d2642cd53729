#pragma once

#include "AFCConnection.h"
#include "AFCFileReference.h"
#include "AMFileEntity.h"
#include "DeviceFileResult.h"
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
class ScanCondition;
class ScanStatus;
class AFCCopySource;
class AFCCopyTarget;

// One connection to a device's file service, carrying every file operation on
// device paths: information, listings, folders, removal, renaming, links, open
// files, copies between the computer and the device, the zip export and the
// folder walk of the junk scans. Failures are returned and the last one is also
// kept as text in lasterror().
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
    [[nodiscard]] std::optional<QVariantMap> deviceInfo();
    [[nodiscard]] std::optional<QStringList> directoryContents(const QString &path);
    [[nodiscard]] std::optional<QList<AMFileEntity>> getItemInDirectory(const QString &path);
    [[nodiscard]] std::optional<QList<AMFileEntity>> getItemInDirWithoutRootDir(const QString &path);
    [[nodiscard]] std::optional<QList<AMFileEntity>> recursiveDirectoryContents(const QString &path);
    [[nodiscard]] std::optional<QList<AMFileEntity>> recursiveDirectoryContentsDics(const QString &path);
    [[nodiscard]] qint64 getFolderSize(const QString &path);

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
    bool queryAllItemInDirectory(const QString &path, GRVResultList &scanResult, QList<GRVFileDataPtr> &subFileList,
                                 int &subFileCount, qint64 &subFileSize, NotificationCenter &nc, int scanType,
                                 ScanCondition &condition, float rate);
    // The same with the scan flags handed in (tests).
    bool queryAllItemInDirectory(const QString &path, GRVResultList &scanResult, QList<GRVFileDataPtr> &subFileList,
                                 int &subFileCount, qint64 &subFileSize, NotificationCenter &nc, int scanType,
                                 ScanCondition &condition, float rate, ScanStatus &status);

    static uint32_t fileTypeFromIfmt(const QString &ifmt);
    // A file's information as the service lists it: times as dates, numbers as numbers.
    static QVariantMap fileInfoFrom(const AFCKeyValues &pairs);

    // Starts a file service on the device (inside its connect and session
    // bracket) and opens a connection on it; null when the device refused.
    static std::shared_ptr<AFCConnection> openServiceConnection(AMDevice &device, const QString &serviceName);

    // A request on this service waited for the device and got no answer: the device is marked
    // as not answering until it is connected again.
    bool hasStoppedAnswering() const;
    // The device this service belongs to is no longer attached (unplugged): every request
    // fails from now on. Asks the device multiplexer; false when the device is not known.
    bool hasLeft() const;

protected:
    std::shared_ptr<AFCConnection> connection() const;

private:
    enum class Notify { No, Yes };

    void setLastError(const QString &text);
    // The open connection for a query on path; null, with the last error set, for an
    // empty path or a closed connection.
    std::shared_ptr<AFCConnection> queryConnection(const QString &path);
    DeviceFileResult linkPath(AFCLinkType type, const QString &path, const QString &target);
    DeviceFileResult fail(AFCStatus status, const QString &text);
    DeviceFileResult checkStatus(const AFCResult<void> &r, const char *call, const QString &path);
    // One level: the listed paths ("%1/%2"); NotADirectory gives the path itself.
    AFCStatus listOneLevel(const QString &path, QStringList *paths);
    std::optional<QList<AMFileEntity>> entitiesFor(const QStringList &paths, const QString &skipFolder, bool withName);
    // The entities one level below path (none is an empty result), skipping skipFolder.
    std::optional<QList<AMFileEntity>> oneLevelEntities(const QString &path, const QString &skipFolder);
    // Every entity below path and path itself, sorted by path.
    std::optional<QList<AMFileEntity>> treeEntities(const QString &path, bool withName);
    bool walkTree(const QString &path, QStringList *paths);
    std::optional<AFCFileReference> open(const QString &path, AFCFileMode mode);
    DeviceFileResult removeTree(const QString &path, bool keepTop, bool stopAtFirstFailure);
    DeviceFileResult runCopy(AFCCopySource &source, AFCCopyTarget &target, Notify notify, const QVariant &object);
    DeviceFileResult copyToDevice(AFCCopySource &source, const QString &devicePath, bool replace, Notify notify);
    DeviceFileResult copyDeviceToDevice(AFCDirectoryAccess &from, const QString &sourcePath,
                                        const QString &targetPath, bool replace, Notify notify);
    DeviceFileResult copyFolderOnDevice(AFCDirectoryAccess &from, const QString &sourceFolder,
                                        const QString &targetFolder, bool replace);
    bool walkStep(const QString &path, GRVResultList &scanResult, QList<GRVFileDataPtr> &subFileList,
                  int &subFileCount, qint64 &subFileSize, NotificationCenter &nc, int scanType,
                  ScanCondition &condition, float rate, ScanStatus &status);
    bool zipAddFolder(void *zip, const QString &folder, const QString &base, qint64 &total, qint64 folderSize);
    bool zipAddFile(void *zip, const QString &devicePath, const QString &entryName, qint64 &total, qint64 fileSize);

    std::shared_ptr<AFCConnection> connection_;
    mutable std::mutex mutex_;
    QString lasterror_;
    QString deviceKey_;
    AFCStatus lastStatus_ = AFCStatus::Success;
    NotificationCenter *center_ = nullptr;
};
