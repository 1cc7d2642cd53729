/*
 * Turns serial number, device path and size into a hashed file name and reads or writes the JPEG
 * bytes under it. No index is kept: a picture is found again by computing the same name. Failures
 * come back as an empty optional or false.
 */
#include "ThumbnailFileCache.h"

#include "PagesLog.h"

#include <ExtendTool.h>
#include <MyHelper.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

ThumbnailFileCache::ThumbnailFileCache(QString folder)
    : m_folder(folder.isEmpty() ? MyHelper::getAppTempPath() + QStringLiteral("/imageCatch") : std::move(folder))
{
}

// The null characters keep the parts apart: serial "a" with path "bc" and serial "ab" with path
// "c" would otherwise share a name.
QString ThumbnailFileCache::fileName(const QString &serial, const QString &devicePath, qint64 size)
{
    // Device texts never become part of the name: only their digest does.
    const QString identity = serial + QChar(0) + devicePath + QChar(0) + QString::number(size);
    return QString::fromLatin1(ExtendTool::sha1(identity).toHex()) + QStringLiteral(".jpg");
}

QString ThumbnailFileCache::filePath(const QString &serial, const QString &devicePath, qint64 size) const
{
    return m_folder + QLatin1Char('/') + fileName(serial, devicePath, size);
}

std::optional<QByteArray> ThumbnailFileCache::load(const QString &serial, const QString &devicePath, qint64 size) const
{
    QFile file(filePath(serial, devicePath, size));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    // readAll() returns what it got even after an error, so the error state must be checked too.
    // An empty file counts as a miss.
    if (file.error() != QFileDevice::NoError || data.isEmpty())
        return std::nullopt;
    return data;
}

bool ThumbnailFileCache::store(const QString &serial, const QString &devicePath, qint64 size, const QByteArray &jpeg) const
{
    // QSaveFile does not create folders, so the folder has to exist before the open.
    if (jpeg.isEmpty() || !QDir().mkpath(m_folder))
        return false;
    QSaveFile file(filePath(serial, devicePath, size));
    // The order matters: commit() puts the file in place only after every byte was accepted. On an
    // earlier failure the temporary file is discarded and an existing thumbnail stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        qCWarning(lcPages) << "cannot write the thumbnail file" << file.fileName() << file.errorString();
        return false;
    }
    return true;
}
