#pragma once
#include "GRVDeviceFiles.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

// What the photo model needs of a device's media area: GRVFileSystemAccess on a connected
// device; tests and the benchmark serve a local folder (GRVFolderFileAccess).
class GRVDeviceFileAccess : public GRVDeviceFiles
{
public:
    virtual std::optional<qint64> fileLength(const QString &devicePath) = 0;
    // Names of the entries of a device folder (the folder itself not included), in the device's
    // order; empty when the folder is missing or empty.
    virtual QStringList itemsInFolder(const QString &devicePath) = 0;
    // The whole file in memory; none when it is missing, cannot be read to the end, or holds
    // more than maxBytes (a cap for pictures nobody vouches for). The base copies through a
    // temporary host file; implementations that can read straight into memory do.
    virtual std::optional<QByteArray> readWholeFile(const QString &devicePath, qint64 maxBytes);
};
