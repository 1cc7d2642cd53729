#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Thumbnails kept as files in the folder "imageCatch" of the application's temporary folder,
// one file per picture named by the SHA-1 of the device's serial number, the device path and
// the file size, so a changed or different picture never reuses a stale file. Written
// whole-or-nothing through QSaveFile.
//
// Nothing loads from or stores to it in the running application: the grid's thumbnails live
// in the in-memory ThumbnailCache only. It is here for a loader that wants thumbnails to
// survive a restart.
class ThumbnailFileCache
{
public:
    // folder: empty means "<application temp folder>/imageCatch".
    explicit ThumbnailFileCache(QString folder = {});

    static QString fileName(const QString &serial, const QString &devicePath, qint64 size);
    QString filePath(const QString &serial, const QString &devicePath, qint64 size) const;

    std::optional<QByteArray> load(const QString &serial, const QString &devicePath, qint64 size) const;
    [[nodiscard]] bool store(const QString &serial, const QString &devicePath, qint64 size, const QByteArray &jpeg) const;

private:
    QString m_folder;
};
