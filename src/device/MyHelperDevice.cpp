/*
 * Carries out helper jobs around a connected device: reading a device file into memory, checking
 * for the photo database, summarising the device, and copying a file between two computer paths.
 * The device jobs work through the GRVIPod passed in and keep no state between calls. Both file
 * loops move data in pieces of AFCDirectoryAccess::kCopyChunkSize, taking a read of 0 as the end
 * and a negative one as failure. Copy events go to the given notification centre, or to the
 * default one when none is given.
 */
#include "MyHelperDevice.h"

#include "AFCDirectoryAccess.h"
#include "AFCMediaDirectory.h"
#include "AMDevice.h"
#include "DeviceLog.h"
#include "DeviceNotifications.h"
#include "GRVDeviceBaseInfo.h"
#include "GRVFileSystem.h"
#include "GRVIPod.h"
#include "NotificationCenter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

std::optional<QByteArray> MyHelperDevice::readFileData(const QString &devicePath, GRVIPod &ipod)
{
    GRVFileSystem &fs = ipod.fileSystem();
    // Asked first so that a missing file returns nothing without a log line, while one that exists
    // but cannot be opened is logged.
    if (!fs.fileExistsAtPath(devicePath))
        return std::nullopt;
    std::optional<AFCFileReference> file = fs.openForRead(devicePath);
    if (!file) {
        qCWarning(lcDevice) << "cannot open" << devicePath << "for reading";
        return std::nullopt;
    }
    QByteArray data;
    // Left uninitialized because only the n bytes just read are appended, so leftovers of an
    // earlier, longer piece never reach the result.
    QByteArray piece(static_cast<qsizetype>(AFCDirectoryAccess::kCopyChunkSize), Qt::Uninitialized);
    for (;;) {
        const qint64 n = file->readN(piece.size(), piece.data());
        if (n < 0) {
            qCWarning(lcDevice) << "reading" << devicePath << "failed after" << data.size()
                                << "bytes:" << file->lasterror();
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(piece.constData(), n);
    }
    (void)file->closeFile();
    return data;
}

bool MyHelperDevice::isExistDatabase(GRVIPod &ipod)
{
    qCInfo(lcDevice) << "isExistDatabase";
    std::unique_ptr<AFCMediaDirectory> media = ipod.deviceHandle()->newAFCMediaDirectory();
    if (!media)
        return false;
    // The first missing path ends the check.
    for (const char *path : {"/PhotoData/Photos.sqlite", "/PhotoData/Photos.sqlite-shm", "/PhotoData/Photos.sqlite-wal"})
        if (!media->fileExistsAtPath(QLatin1String(path)))
            return false;
    return true;
}

QList<GRVDeviceData> MyHelperDevice::getConDeviceBaseInfo(GRVIPod &ipod)
{
    GRVDeviceBaseInfo &info = ipod.deviceInfo();
    GRVDeviceData data;
    data.deviceName = info.deviceName();
    const GRVDeviceBaseInfo::DiskFigures figures = info.diskFigures();
    data.totalCapacity = figures.totalDiskCapacity;
    data.availableCapacity = figures.totalDataAvailable;
    return {data};
}

int MyHelperDevice::getDeviceImageByIpod(GRVIPod &ipod)
{
    const GRVDeviceBaseInfo &info = ipod.deviceInfo();
    if (info.isiPhone())
        return 0;
    if (info.isiPod())
        return 3;
    if (info.isiPad())
        return 4;
    return 0;
}

// Begin is posted once the source is open but before the target is, so a failure after it is told
// by the returned result alone, with no closing notification.
DeviceFileResult MyHelperDevice::copyLocalFile(const QString &source, const QString &target,
                                               NotificationCenter *center)
{
    NotificationCenter &nc = center ? *center : NotificationCenter::defaultCenter();
    if (QFileInfo::exists(target))
        return DeviceFileResult::failure(AFCStatus::Exists, QStringLiteral("Won't overwrite existing file"));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return DeviceFileResult::failure(AFCStatus::NotFound, QStringLiteral("Can't open input file"));
    // One map serves all the posts; only the sizes and the state change, so each carries Source,
    // Target and FileSize.
    QVariantMap info{{DeviceNotification::Source, source},
                     {DeviceNotification::Target, target},
                     {DeviceNotification::FileSize, in.size()},
                     {DeviceNotification::CurCopiedSize, 0},
                     {DeviceNotification::TotalCopiedSize, 0LL},
                     {DeviceNotification::CurState, DeviceNotification::AFCFileCopyBegin}};
    nc.postNotification(DeviceNotification::AFCFileCopyBegin, QVariant(), info);
    QSaveFile out(target);
    // Without the fallback, open fails where no temporary file can be created, rather than writing
    // straight into the target. The early returns below rely on this: QSaveFile then discards its
    // temporary file.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return DeviceFileResult::failure(AFCStatus::WriteFailed, QStringLiteral("Can't open output file"));
    QByteArray piece(static_cast<qsizetype>(AFCDirectoryAccess::kCopyChunkSize), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = in.read(piece.data(), piece.size());
        if (n < 0)
            return DeviceFileResult::failure(AFCStatus::ReadFailed, QStringLiteral("Can't read input file"));
        if (n == 0)
            break;
        if (out.write(piece.constData(), n) != n)
            return DeviceFileResult::failure(AFCStatus::WriteFailed, QStringLiteral("Can't write output file"));
        total += n;
        // CurCopiedSize is this piece alone, TotalCopiedSize the running sum: with pieces of 100
        // bytes, a 250-byte file would post 100/100, 100/200 and 50/250. An empty file posts no
        // progress.
        info.insert(DeviceNotification::CurCopiedSize, static_cast<int>(n));
        info.insert(DeviceNotification::TotalCopiedSize, total);
        info.insert(DeviceNotification::CurState, DeviceNotification::AFCFileCopyProgress);
        nc.postNotification(DeviceNotification::AFCFileCopyProgress, QVariant(), info);
    }
    // The sizes are compared first, so a source whose length no longer matches the bytes read is
    // not committed; commit is what puts the temporary file in the target's place.
    if (total != in.size() || !out.commit())
        return DeviceFileResult::failure(AFCStatus::WriteFailed, QStringLiteral("Can't write output file"));
    info.insert(DeviceNotification::CurCopiedSize, 0);
    info.insert(DeviceNotification::CurState, DeviceNotification::AFCFileCopyDone);
    nc.postNotification(DeviceNotification::AFCFileCopyDone, QVariant(), info);
    return DeviceFileResult::success();
}

void MyHelperDevice::beginCopyFileToDevice(int index, int totalCount, NotificationCenter *center)
{
    NotificationCenter &nc = center ? *center : NotificationCenter::defaultCenter();
    nc.postNotification(GRVTransferNotification::CounterProgress, QVariant(),
                        {{GRVTransferNotification::CurItemIndex, index},
                         {GRVTransferNotification::TotalItemCount, totalCount}});
}
