/*
 * Shared base for scans that work on a local copy of a device's photo database and report through
 * a notification center. openFreshCopy makes the copy and opens it in db_; the add methods then
 * gather items and totals in scanResult_ and photoItems_, and the scan posts read those totals. A
 * failure to get or open the copy is kept in scanError_, which postCompleteScan passes on. The
 * clean posts use only their arguments, including the center to post to.
 */
#include "GRVAbstractScanClean.h"

#include "CleanerLog.h"
#include "DeviceNotifications.h"
#include "GRVJunkPaths.h"
#include "NotificationCenter.h"

#include <QFileInfo>
#include <QThread>

using namespace GRVCleanerNotifications;

// A null control is replaced by a fresh one and a null center by the default center, so both
// members are set afterwards. The center is held as a plain pointer and must outlive this object.
GRVAbstractScanClean::GRVAbstractScanClean(GRVJunkDevice device, GRVScanControlPtr control, NotificationCenter *center)
    : device_(std::move(device))
    , control_(control ? std::move(control) : GRVScanControl::create())
    , center_(center ? center : &NotificationCenter::defaultCenter())
{
}

GRVAbstractScanClean::~GRVAbstractScanClean() = default;

// Any database already open is closed first, even when the new path is then rejected for being
// empty or not a file.
bool GRVAbstractScanClean::openDataBase(const QString &localPath)
{
    closeDataBase();
    if (localPath.isEmpty() || !QFileInfo(localPath).isFile())
        return false;
    if (!db_.open(localPath, SqliteDatabase::Mode::ReadWrite)) {
        qCWarning(lcCleaner).noquote() << "cannot open" << localPath << db_.lastError();
        return false;
    }
    return true;
}

void GRVAbstractScanClean::closeDataBase()
{
    db_.close();
}

std::optional<QString> GRVAbstractScanClean::copyPhotoSqliteToTemp()
{
    // db_ may still be open on the previous copy, so it is closed before copy_ lets go of that
    // copy.
    closeDataBase();
    copy_.reset();
    if (!device_.files) {
        scanError_ = QStringLiteral("no device");
        return std::nullopt;
    }
    QString error;
    GRVDatabaseCopy::Problem problem = GRVDatabaseCopy::Problem::None;
    copy_ = GRVDatabaseCopy::make(*device_.files, device_.sessionFolder, QStringLiteral("scan"), &error, &problem);
    if (!copy_) {
        scanError_ = error;
        scanErrorId_ = GRVDatabaseCopy::problemTextId(problem);
        return std::nullopt;
    }
    return copy_->databasePath();
}

void GRVAbstractScanClean::resetScanResult()
{
    scanResult_.allCheckedFileCount = 0;
    scanResult_.allCheckedFileSize = 0;
    scanResult_.allSuspectedFileCount = 0;
    scanResult_.allSuspectedFileSize = 0;
    scanResult_.cleanFileCount = 0;
    scanResult_.cleanFileSize = 0;
    scanResult_.scanItems.clear();
    photoItems_.clear();
}

// Returns true only when db_ is open on a new copy; otherwise scanError_ says which of the two
// steps failed.
bool GRVAbstractScanClean::openFreshCopy()
{
    const std::optional<QString> copy = copyPhotoSqliteToTemp();
    if (!copy) {
        qCInfo(lcCleaner).noquote() << "no copy of the photo database:" << scanError_;
        return false;
    }
    if (!openDataBase(*copy)) {
        scanError_ = QStringLiteral("the copy of the photo database does not open");
        scanErrorId_ = GRVDatabaseCopy::problemTextId(GRVDatabaseCopy::Problem::Unreadable);
        return false;
    }
    return true;
}

// Gives the first plain file listed in the photo's thumbnail folder, or an empty string when the
// path is refused, the folder is not present or the listing fails. Needs device_.files to be set,
// since it is used here without a test.
QString GRVAbstractScanClean::firstThumbnail(const QString &directory, const QString &fileName)
{
    // Only from a folder the database text cannot steer elsewhere.
    const std::optional<QString> path = GRVJunkPaths::photoPath(directory, fileName);
    if (!path)
        return {};
    // Never through a link: a linked folder (or file) would show another photo's thumbnail.
    const QString folder = QStringLiteral("PhotoData/Thumbnails/V2/") + *path;
    if (!device_.files->checkPath(folder, AMFileEntity::Folder).present())
        return {};
    for (const AMFileEntity &e : device_.files->items(folder).value_or(QList<AMFileEntity>()))
        if (e.FileType == AMFileEntity::File)
            return e.FilePath;
    return {};
}

void GRVAbstractScanClean::addFileItem(const GRVFileDataPtr &item)
{
    // The check totals cover only items whose checkState is not 0, while the allChecked totals
    // below count every item added.
    if (item->checkState != 0) {
        scanResult_.checkFileCount += 1;
        scanResult_.checkFileSize += item->fileSize;
    }
    scanResult_.allCheckedFileCount += 1;
    scanResult_.allCheckedFileSize += item->fileSize;
    scanResult_.scanItems.append(item);
}

// Takes sums rather than one file, because a photo can stand for several: found 3 and checked 2
// adds 3 to allCheckedFileCount and 2 to checkFileCount, but a single entry to photoItems_.
void GRVAbstractScanClean::addPhotoItem(const GRVPhotoEntityPtr &photo, qint64 foundCount, qint64 foundSize,
                                        qint64 checkedCount, qint64 checkedSize)
{
    scanResult_.checkFileCount += checkedCount;
    scanResult_.checkFileSize += checkedSize;
    scanResult_.allCheckedFileCount += foundCount;
    scanResult_.allCheckedFileSize += foundSize;
    photoItems_.push_back(photo);
}

void GRVAbstractScanClean::postStartScan(int type)
{
    center_->postNotification(kStartScan, {}, {{kScanType, type}});
}

void GRVAbstractScanClean::postProgressScan(int type, double rate)
{
    center_->postNotification(kProgressScan, {},
                              {{kScanCount, scanResult_.allCheckedFileCount},
                               {kScanSize, scanResult_.allCheckedFileSize},
                               {kScanRate, float(rate)},
                               {kScanType, type}});
    // Pauses the calling thread for at least 100 microseconds per post, so 10,000 posts add a
    // second or more to a scan.
    QThread::usleep(100);
}

// The rate is 1.0 even after a failure; receivers tell the outcome by kScanError, which is true
// when scanError_ holds text. That text must therefore be set before this call.
void GRVAbstractScanClean::postCompleteScan(int type)
{
    center_->postNotification(kCompleteScan, {},
                              {{kScanCount, scanResult_.allCheckedFileCount},
                               {kScanSize, scanResult_.allCheckedFileSize},
                               {kScanRate, 1.0f},
                               {kScanType, type},
                               {kScanError, !scanError_.isEmpty()},
                               {kScanErrorText, scanError_}});
}

void GRVAbstractScanClean::postStartClean(NotificationCenter &center, int type)
{
    center.postNotification(kStartClean, {}, {{kCleanType, type}});
}

void GRVAbstractScanClean::postProgressClean(NotificationCenter &center, int type, int count, qint64 size, double rate,
                                             const QString &step)
{
    QVariantMap info{{kCleanCount, count}, {kCleanSize, size}, {kCleanRate, float(rate)}, {kCleanType, type}};
    // The step key is left out when there is no step, so receivers must not count on it being in
    // the map.
    if (!step.isEmpty())
        info.insert(kCleanStep, step);
    center.postNotification(kProgressClean, {}, info);
}

// A null result is reported as a failure with the error "no result" and 0 bytes freed, so
// receivers get the same keys either way; the pointer under kCleanResult is then null.
void GRVAbstractScanClean::postCompleteClean(NotificationCenter &center, int type, const GRVCleanResultPtr &result)
{
    center.postNotification(kCompleteClean, {},
                            {{kCleanType, type},
                             {kCleanRate, 1.0f},
                             {kCleanSuccess, result && result->success},
                             {kCleanError, result ? result->error : QStringLiteral("no result")},
                             {kCleanFreed, result ? result->bytesFreed : qint64(0)},
                             {kCleanResult, QVariant::fromValue(result)}});
}
