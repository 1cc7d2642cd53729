/*
 * Packs a device file or folder into a zip on the computer by streaming it in chunks, so no file
 * is held whole in memory. The export opens a temporary archive, adds one file directly or walks a
 * folder recursively, closes the archive and renames it over the target. One running total is
 * passed by reference through the whole walk, so progress counts across files. The first failure
 * stops the walk and travels back as a result; the done notification is posted only after the
 * rename succeeded.
 */
#include "AFCZipExport.h"

#include "AFCDirectoryAccess.h"
#include "AFCFileVerbs.h"
#include "NotificationCenter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <minizip/zip.h>

#include <cstdio>

using namespace afcaccess;

namespace {
// Lets a unique_ptr own minizip's untyped handle, so that leaving the scope before the explicit
// close still closes the archive.
struct ZipCloser {
    void operator()(void *zip) const
    {
        if (zip)
            zipClose(static_cast<zipFile>(zip), nullptr);
    }
};
} // namespace

DeviceFileResult AFCZipExport::addFile(void *zip, const QString &devicePath, const QString &entryName, qint64 &total,
                                 qint64 fileSize)
{
    // The information and the open device file are both obtained before the entry is begun, so a
    // failure of either leaves no half-made entry in the archive.
    const DeviceFileValue<QVariantMap> info = verbs_.getFileInfo(devicePath);
    if (!info)
        return info.result;
    DeviceFileValue<AFCFileReference> file = verbs_.open(devicePath, AFCFileMode::Read);
    if (!file)
        return file.result;
    const qint64 announced = sizeOf(info.value);
    qint64 read = 0;
    zip_fileinfo zi{};
    // Entries are stamped with the computer's time one day ago, not with the file's own time on
    // the device.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-86400);
    zi.tmz_date.tm_sec = static_cast<uInt>(when.time().second());
    zi.tmz_date.tm_min = static_cast<uInt>(when.time().minute());
    zi.tmz_date.tm_hour = static_cast<uInt>(when.time().hour());
    zi.tmz_date.tm_mday = static_cast<uInt>(when.date().day());
    // The zip structure counts months from 0 while QDate counts from 1: March, 3, is stored as 2.
    zi.tmz_date.tm_mon = static_cast<uInt>(when.date().month() - 1);
    zi.tmz_date.tm_year = static_cast<uInt>(when.date().year());
    const QByteArray name = entryName.toUtf8();
    // Level 9 is the strongest deflate setting; the final 1 turns on zip64, which an entry needs
    // to grow past 4 GiB.
    if (zipOpenNewFileInZip64(static_cast<zipFile>(zip), name.constData(), &zi, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, 9, 1) != ZIP_OK) {
        return failure(AFCStatus::WriteFailed, QStringLiteral("Can't add %1 to the archive").arg(entryName));
    }
    NotificationCenter &nc = session_.center();
    const QVariant sender = session_.sender();
    QByteArray buffer(static_cast<qsizetype>(AFCDirectoryAccess::kCopyChunkSize), Qt::Uninitialized);
    DeviceFileResult result = DeviceFileResult::success();
    for (;;) {
        const qint64 n = file->readN(buffer.size(), buffer.data());
        if (n < 0) {
            result = failure(file->lastStatus(), file->lasterror());
            break;
        }
        if (n == 0)
            break;
        read += n;
        // Checked before the chunk is written: with 100 bytes announced and chunks of 60 and 60,
        // the second brings the count to 120 and is refused.
        if (read > announced) {
            result = failure(AFCStatus::ReadFailed,
                             QStringLiteral("%1 sent more than its %2 bytes").arg(devicePath).arg(announced));
            break;
        }
        if (zipWriteInFileInZip(static_cast<zipFile>(zip), buffer.constData(), static_cast<unsigned>(n)) != ZIP_OK) {
            result = failure(AFCStatus::WriteFailed, QStringLiteral("Can't write to the archive"));
            break;
        }
        total += n;
        // Only the current size is per chunk; the file size and the total cover the whole export,
        // even inside a folder.
        nc.postNotification(kCopyProgress, sender,
                            {{DeviceNotification::FileSize, fileSize},
                             {DeviceNotification::CurCopiedSize, static_cast<int>(n)},
                             {DeviceNotification::TotalCopiedSize, total},
                             {DeviceNotification::CurState, kCopyProgress}});
    }
    // The entry is closed even after a failed loop, but a close error is reported only when
    // nothing failed earlier, so the first cause is kept.
    if (zipCloseFileInZip(static_cast<zipFile>(zip)) != ZIP_OK && result)
        result = failure(AFCStatus::WriteFailed, QStringLiteral("Can't write to the archive"));
    return result;
}

DeviceFileResult AFCZipExport::addFolder(void *zip, const QString &folder, const QString &base, qint64 &total,
                                   qint64 folderSize)
{
    const auto entries = verbs_.oneLevelEntities(folder, folder).value;
    for (const AMFileEntity &e : entries.value_or(QList<AMFileEntity>())) {
        // Names are relative to the exported folder, whose own name is left out: "a.txt" at the
        // top stays "a.txt", and inside "sub" it becomes "sub/a.txt".
        const QString name = base.isEmpty() ? e.Name : base + QLatin1Char('/') + e.Name;
        const DeviceFileResult added = e.FileType == AMFileEntity::Folder
                                           ? addFolder(zip, e.FilePath, name, total, folderSize)
                                           : addFile(zip, e.FilePath, name, total, folderSize);
        if (!added)
            return added;
    }
    return DeviceFileResult::success();
}

DeviceFileResult AFCZipExport::exportZipFile(const QString &zipPath, const QString &remoteFilePath)
{
    if (zipPath.isEmpty() || remoteFilePath.isEmpty())
        return pathIsNil();
    const DeviceFileValue<QVariantMap> info = verbs_.getFileInfo(remoteFilePath);
    if (!info)
        return failure(AFCStatus::NotFound, info.result.error);
    const bool isFolder = info->value(QStringLiteral("st_ifmt")).toString() == QLatin1String("S_IFDIR");

    // Built under a random name created exclusively beside the target (never another run's
    // file) and renamed over the target only when complete.
    const QFileInfo target(zipPath);
    // Being in the target's folder keeps the final rename within one directory. Until auto-removal
    // is switched off, each failing return deletes this file.
    QTemporaryFile reserved(target.dir().filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX.partial")));
    if (!reserved.open())
        return failure(AFCStatus::WriteFailed, kCantOpenOutput);
    const QString temp = reserved.fileName();
    std::unique_ptr<void, ZipCloser> zip(zipOpen64(QFile::encodeName(temp).constData(), APPEND_STATUS_CREATE));
    if (!zip)
        return failure(AFCStatus::WriteFailed, kCantOpenOutput);

    NotificationCenter &nc = session_.center();
    const QVariant sender = session_.sender();
    // A folder whose size can't be had is announced as 0; the figure serves progress only and does
    // not limit what is copied.
    const qint64 size = isFolder ? verbs_.getFolderSize(remoteFilePath).value.value_or(0) : sizeOf(info.value);
    QVariantMap begin{{DeviceNotification::FileSize, size},
                      {DeviceNotification::CurCopiedSize, 0},
                      {DeviceNotification::TotalCopiedSize, 0LL},
                      {DeviceNotification::CurState, kCopyBegin}};
    nc.postNotification(kCopyBegin, sender, begin);

    qint64 total = 0;
    DeviceFileResult added = isFolder ? addFolder(zip.get(), remoteFilePath, QString(), total, size)
                                      : addFile(zip.get(), remoteFilePath, lastComponent(remoteFilePath), total, size);
    // Releasing the handle first prevents a second close by the deleter. Closing writes the
    // archive's central directory, so its result decides success too.
    const int closed = zipClose(static_cast<zipFile>(zip.release()), nullptr);
    if (added && closed != ZIP_OK)
        added = failure(AFCStatus::WriteFailed, QStringLiteral("Can't write to the archive"));
    if (!added)
        return failure(AFCStatus::ReadFailed, QStringLiteral("Zip export failed: %1").arg(added.error));
    // The archive replaces a file of the chosen name: the user picked that path for it.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(zipPath).constData()) != 0)
        return failure(AFCStatus::WriteFailed, kCantOpenOutput);
    // The temporary name has become the target, so there is nothing left for the destructor to
    // remove.
    reserved.setAutoRemove(false);
    begin.insert(DeviceNotification::TotalCopiedSize, total);
    begin.insert(DeviceNotification::CurState, kCopyDone);
    nc.postNotification(kCopyDone, sender, begin);
    return DeviceFileResult::success();
}

