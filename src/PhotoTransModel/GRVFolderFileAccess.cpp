#include "GRVFolderFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

GRVFolderFileAccess::GRVFolderFileAccess(QString rootFolder)
    : m_root(std::move(rootFolder))
{
}

std::optional<QString> GRVFolderFileAccess::localPath(const QString &devicePath) const
{
    // The device path comes from the photo database: it must stay inside the root.
    const QString cleaned = QDir::cleanPath(QStringLiteral("/") + devicePath);
    if (cleaned.contains(QChar(0)) || cleaned.startsWith(QStringLiteral("/..")))
        return std::nullopt;
    return QDir::cleanPath(m_root + cleaned);
}

bool GRVFolderFileAccess::fileExists(const QString &devicePath)
{
    ++m_calls;
    const auto p = localPath(devicePath);
    return p && QFileInfo(*p).isFile();
}

bool GRVFolderFileAccess::copyFileToHost(const QString &devicePath, const QString &hostPath, QString *error)
{
    ++m_calls;
    const auto p = localPath(devicePath);
    QFile in(p.value_or(QString()));
    if (!p || !in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(devicePath);
        return false;
    }
    QSaveFile out(hostPath);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(hostPath, out.errorString());
        return false;
    }
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            if (error)
                *error = QStringLiteral("cannot write %1").arg(hostPath);
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError || !out.commit()) {
        if (error)
            *error = QStringLiteral("copy of %1 failed").arg(devicePath);
        QFile::remove(hostPath);
        return false;
    }
    return true;
}

std::optional<qint64> GRVFolderFileAccess::fileLength(const QString &devicePath)
{
    ++m_calls;
    const auto p = localPath(devicePath);
    QFileInfo info(p.value_or(QString()));
    if (!p || !info.isFile())
        return std::nullopt;
    return info.size();
}

QStringList GRVFolderFileAccess::itemsInFolder(const QString &devicePath)
{
    ++m_calls;
    const auto p = localPath(devicePath);
    if (!p)
        return {};
    return QDir(*p).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}
