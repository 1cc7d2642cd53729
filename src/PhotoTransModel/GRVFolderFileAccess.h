#pragma once
#include "GRVDeviceFileAccess.h"

#include <atomic>

// A local folder standing in for a device's media area (entries listed in name order).
class GRVFolderFileAccess : public GRVDeviceFileAccess
{
public:
    explicit GRVFolderFileAccess(QString rootFolder);

    bool fileExists(const QString &devicePath) override;
    [[nodiscard]] bool copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error) override;
    std::optional<qint64> fileLength(const QString &devicePath) override;
    QStringList itemsInFolder(const QString &devicePath) override;
    std::optional<QByteArray> readWholeFile(const QString &devicePath, qint64 maxBytes) override;

    // Number of calls made so far (tests check that loading makes none per photo).
    int callCount() const { return m_calls.load(); }

private:
    std::optional<QString> localPath(const QString &devicePath) const;

    QString m_root;
    std::atomic<int> m_calls{0};
};
