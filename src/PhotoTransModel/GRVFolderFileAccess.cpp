/*
 * Serves a local folder through the same interface as a device. Paths go through localPath, which
 * maps them below the root or refuses them, and a refused path is answered like a missing file.
 * The public calls are counted on entry, so refused and failed ones count too.
 */
#include "GRVFolderFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <MyHelper.h>

GRVFolderFileAccess::GRVFolderFileAccess(QString rootFolder)
    : m_root(std::move(rootFolder))
{
}

std::optional<QString> GRVFolderFileAccess::localPath(const QString &devicePath) const
{
    // The device path comes from the photo database: it must stay inside the root.
    const QString cleaned = QDir::cleanPath(QStringLiteral("/") + devicePath);
    // "DCIM/../a.jpg" is cleaned to "/a.jpg" and accepted. What still starts with "/.." after
    // cleaning would climb above the root and is refused, as is a path with a null character.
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
    // Written under a random name of its own and moved into place when complete: a failed copy
    // leaves nothing, and nothing that is already at hostPath is replaced.
    const QFileInfo target(hostPath);
    QTemporaryFile out(target.dir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!out.open()) {
        if (error)
            *error = QStringLiteral("cannot write beside %1: %2").arg(hostPath, out.errorString());
        return false;
    }
    bool ok = true;
    QByteArray chunk;
    // Reads pieces of 1 << 20 = 1048576 bytes. An empty piece means either the end of the file or
    // a read error, so in.error() has to be asked after the loop.
    while (ok && !(chunk = in.read(1 << 20)).isEmpty())
        ok = out.write(chunk) == chunk.size();
    // The flush brings buffered bytes to the file before it is moved, and a full disk shows up
    // here rather than after the move.
    ok = ok && in.error() == QFileDevice::NoError && out.flush();
    out.close();
    // QTemporaryFile creates its file for the owner alone; the finished copy should be readable
    // like an ordinary file.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QString why;
    if (!ok || !MyHelper::moveIntoPlace(out.fileName(), hostPath, &why)) {
        if (error)
            *error = QStringLiteral("copy of %1 to %2 failed %3").arg(devicePath, hostPath, why);
        return false;
    }
    // Switched off only once the move has succeeded. On the earlier returns the temporary file
    // still removes itself, which is what leaves nothing behind after a failure.
    out.setAutoRemove(false);
    return true;
}

std::optional<qint64> GRVFolderFileAccess::fileLength(const QString &devicePath)
{
    ++m_calls;
    const auto p = localPath(devicePath);
    QFileInfo info(p.value_or(QString()));
    // A folder has no length here, just like a missing path.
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
    // Hidden entries are listed too, and the order is by name, so the first entry is the same on
    // every run.
    return QDir(*p).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

std::optional<QByteArray> GRVFolderFileAccess::readWholeFile(const QString &devicePath, qint64 maxBytes)
{
    ++m_calls;
    const auto p = localPath(devicePath);
    QFile in(p.value_or(QString()));
    if (!p || !in.open(QIODevice::ReadOnly) || in.size() > maxBytes)
        return std::nullopt;
    QByteArray data = in.readAll();
    // The size is checked again because the file may have grown since it was opened. With maxBytes
    // 1000, a file of 1000 bytes is returned and one of 1001 is not.
    if (in.error() != QFileDevice::NoError || data.size() > maxBytes)
        return std::nullopt;
    return data;
}
