#pragma once

#include "AFCAccessSession.h"

#include <QByteArray>

class AFCCopySource;
class AFCCopyTarget;
class AFCFileVerbs;

// The copies behind AFCDirectoryAccess: computer to device, device to computer, on a device
// and between devices, of files and folders, announced by the file-copy notifications.
// Success only when every byte was read and written; a failed copy leaves no partial target.
// Device targets are written under a temporary name and renamed into place. Each copy reports
// its failure in what it returns, nowhere else.
class AFCCopyEngine {
public:
    enum class Notify { No, Yes };

    AFCCopyEngine(AFCAccessSession &session, AFCFileVerbs &verbs) : session_(session), verbs_(verbs) {}

    // Removes the temporary files of uploads to this device that were cut (see
    // AFCDirectoryAccess::removeCutUploads); the number removed.
    int removeCutUploads();

    DeviceFileResult copyRemoteFile(const QString &devicePath, const QString &localPath);
    DeviceFileResult copyLocalFile(const QString &localPath, const QString &devicePath);
    DeviceFileResult copyDataToFile(const QByteArray &data, const QString &devicePath);
    DeviceFileResult copyLocalFileWithCoverWrite(const QString &localPath, const QString &devicePath);
    // From a file of the device behind `from` (this one or another) to this device.
    DeviceFileResult copyDeviceToDevice(AFCFileVerbs &from, const QString &sourcePath, const QString &targetPath,
                                        bool replace, Notify notify);

    // Folder copies: success only when every entry was copied.
    DeviceFileResult recursiveCopyRemoteFile(const QString &deviceFolder, const QString &localFolder);
    DeviceFileResult copyFolderOnDevice(AFCFileVerbs &from, const QString &sourceFolder, const QString &targetFolder,
                                        bool replace);
    DeviceFileResult recursiveCopyLocalFile(const QString &localFolder, const QString &deviceFolder);
    DeviceFileResult copyLocalFile(const QString &localPath, const QString &deviceFolder, qint64 *transLength);

private:
    DeviceFileResult runCopy(AFCCopySource &source, AFCCopyTarget &target, Notify notify, const QVariant &object);
    DeviceFileResult copyToDevice(AFCCopySource &source, const QString &devicePath, bool replace, Notify notify);
    bool exists(const QString &devicePath);

    AFCAccessSession &session_;
    AFCFileVerbs &verbs_;
};
