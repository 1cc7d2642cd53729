#pragma once
#include "GRVDeviceFileAccess.h"

#include <memory>
#include <mutex>

class GRVFileSystem;

// The photo model's view of a connected device: its media area through the device file system.
// Holds the file system weakly: records that outlive the device get "no answer", never a
// dangling connection.
class GRVFileSystemAccess : public GRVDeviceFileAccess
{
public:
    explicit GRVFileSystemAccess(std::weak_ptr<GRVFileSystem> fileSystem);

    bool fileExists(const QString &devicePath) override;
    DeviceFileAnswer fileAnswer(const QString &devicePath) override;
    DevicePathAnswer pathAnswer(const QString &devicePath) override;
    [[nodiscard]] bool copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error) override;
    bool hasStoppedAnswering() override;
    bool hasLeft() override;
    std::optional<qint64> fileLength(const QString &devicePath) override;
    QStringList itemsInFolder(const QString &devicePath) override;
    std::optional<QByteArray> readWholeFile(const QString &devicePath, qint64 maxBytes) override;

private:
    std::weak_ptr<GRVFileSystem> m_fileSystem;
    // Small whole-file reads (a thumbnail: open, one piece, close) go one at a time, each one's
    // requests back to back: the connection answers one request at a time anyway, and loaders
    // asking at once would otherwise take turns request by request, so the first thumbnail
    // would come in no sooner than the last and every turn would wait for a thread to wake.
    std::mutex m_wholeFileReads;
};
