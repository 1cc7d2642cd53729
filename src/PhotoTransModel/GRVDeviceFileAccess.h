#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// What the photo model needs of a device's media area: GRVFileSystemAccess on a connected
// device; tests and the benchmark serve a local folder (GRVFolderFileAccess).
// Device paths are relative to the media root ("PhotoData/Photos.sqlite"); a leading "/" is allowed.
class GRVDeviceFileAccess
{
public:
    virtual ~GRVDeviceFileAccess() = default;

    virtual bool fileExists(const QString &devicePath) = 0;
    // Copies every byte or nothing: on failure no file is left at hostPath and error says why.
    [[nodiscard]] virtual bool copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error) = 0;
    virtual std::optional<qint64> fileLength(const QString &devicePath) = 0;
    // Names of the entries of a device folder (the folder itself not included), in the device's
    // order; empty when the folder is missing or empty.
    virtual QStringList itemsInFolder(const QString &devicePath) = 0;
};
