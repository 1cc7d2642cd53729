#pragma once
#include "GRVDeviceFileAccess.h"

#include <memory>

class GRVFileSystem;

// The photo model's view of a connected device: its media area through the device file system.
// Holds the file system weakly: records that outlive the device get "no answer", never a
// dangling connection.
class GRVFileSystemAccess : public GRVDeviceFileAccess
{
public:
    explicit GRVFileSystemAccess(std::weak_ptr<GRVFileSystem> fileSystem);

    bool fileExists(const QString &devicePath) override;
    [[nodiscard]] bool copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error) override;
    bool hasStoppedAnswering() override;
    std::optional<qint64> fileLength(const QString &devicePath) override;
    QStringList itemsInFolder(const QString &devicePath) override;
    std::optional<QByteArray> readWholeFile(const QString &devicePath, qint64 maxBytes) override;

private:
    std::weak_ptr<GRVFileSystem> m_fileSystem;
};
