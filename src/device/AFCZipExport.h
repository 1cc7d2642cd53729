#pragma once

#include "AFCAccessSession.h"

class AFCFileVerbs;

// The zip export behind AFCDirectoryAccess: a device file or folder packed into a zip archive
// on the computer, announced by the file-copy notifications. Reports its failure in what it
// returns, nowhere else.
class AFCZipExport {
public:
    AFCZipExport(AFCAccessSession &session, AFCFileVerbs &verbs) : session_(session), verbs_(verbs) {}

    DeviceFileResult exportZipFile(const QString &zipPath, const QString &remoteFilePath);

private:
    DeviceFileResult addFolder(void *zip, const QString &folder, const QString &base, qint64 &total, qint64 folderSize);
    DeviceFileResult addFile(void *zip, const QString &devicePath, const QString &entryName, qint64 &total,
                             qint64 fileSize);

    AFCAccessSession &session_;
    AFCFileVerbs &verbs_;
};
