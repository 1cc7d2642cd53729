#pragma once
#include "GRVDeviceFiles.h"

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
};
