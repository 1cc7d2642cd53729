#pragma once
#include "GRVTransferFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <functional>

// A local folder standing in for a device's media area, with the faults a device shows:
// refused paths, a read that fails after some bytes (leaving a partial target, as a careless
// copier would) and a device that is gone.
class FolderTransferFiles : public GRVTransferFiles
{
public:
    explicit FolderTransferFiles(QString root) : m_root(std::move(root)) {}

    QSet<QString> refusedPaths;
    QSet<QString> failingReads; // fail after half of the bytes
    std::atomic<bool> unplugged{false};
    std::atomic<int> copies{0};
    // Called after each copy that succeeded (on the run's thread).
    std::function<void()> afterCopy;

    bool fileExists(const QString &devicePath) override
    {
        return !unplugged && QFileInfo(local(devicePath)).isFile();
    }

    bool hasLeft() override { return unplugged; }

    bool copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error) override
    {
        ++copies;
        if (unplugged) {
            *error = QStringLiteral("device disconnected");
            return false;
        }
        if (refusedPaths.contains(devicePath)) {
            *error = QStringLiteral("permission denied");
            return false;
        }
        QFile in(local(devicePath));
        if (!in.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("no such file");
            return false;
        }
        QFile out(hostPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            *error = QStringLiteral("cannot write");
            return false;
        }
        QByteArray bytes = in.readAll();
        if (failingReads.contains(devicePath)) {
            out.write(bytes.left(bytes.size() / 2));
            *error = QStringLiteral("read failed");
            return false;
        }
        const bool written = out.write(bytes) == bytes.size();
        if (written && afterCopy)
            afterCopy();
        return written;
    }

    QString local(const QString &devicePath) const
    {
        QString p = devicePath;
        while (p.startsWith(QLatin1Char('/')))
            p.remove(0, 1);
        return m_root + QLatin1Char('/') + p;
    }

    // Puts a file into the media area.
    QByteArray put(const QString &devicePath, QByteArray bytes = {})
    {
        if (bytes.isEmpty())
            bytes = devicePath.toUtf8().repeated(37);
        const QString path = local(devicePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return bytes;
    }

private:
    QString m_root;
};
