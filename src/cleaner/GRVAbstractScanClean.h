#pragma once

#include "GRVCleanResult.h"
#include "GRVDatabaseCopy.h"
#include "GRVJunkDevice.h"
#include "GRVPhotoEntity.h"
#include "GRVResultList.h"
#include "GRVScanControl.h"
#include "SqliteDatabase.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class NotificationCenter;

// The base of the junk scanners. A scanner lives for one run and the clean that may follow it:
// the page makes a new set of scanners and one GRVScanControl per run, and keeps the scanners so
// its views and the clean can read the results.
//
// Threads: a scan and a clean run synchronously on the calling (worker) thread. While one runs
// only that thread writes the result; afterwards the page's views change check states and
// checkFileSize. pauseScan, resumeScan and stopScan may be called from any thread.
class GRVAbstractScanClean {
public:
    // center: where the notifications go (the default centre when null).
    GRVAbstractScanClean(GRVJunkDevice device, GRVScanControlPtr control, NotificationCenter *center = nullptr);
    virtual ~GRVAbstractScanClean();
    GRVAbstractScanClean(const GRVAbstractScanClean &) = delete;
    GRVAbstractScanClean &operator=(const GRVAbstractScanClean &) = delete;

    // One scan, synchronously; the photo scanners ignore the paths.
    virtual void startScanWithPathArray(const QStringList &paths) = 0;
    // Cleans what is checked (the cache scanner; the photo clean has its own entry).
    virtual void cleanScanItem() {}

    void pauseScan() { control_->pauseScan(); }
    void resumeScan() { control_->resumeScan(); }
    void stopScan() { control_->stopScan(); }
    const GRVScanControlPtr &control() const { return control_; }

    // Zeroes the found, suspected and cleaned counters and drops the items found; the checked
    // count and size stay as they are.
    void resetScanResult();

    // Counters and, for the cache scanner, the files found.
    GRVResultList &getScanResult() { return scanResult_; }
    const GRVResultList &getScanResult() const { return scanResult_; }
    // The photos found by a photo scanner, in the order found.
    GRVPhotoList &photoItems() { return photoItems_; }
    const GRVPhotoList &photoItems() const { return photoItems_; }
    // Why the last scan could not run; empty when it ran.
    QString scanError() const { return scanError_; }
    // The same in the user's words: a text id the page translates; empty where there are none.
    QString scanErrorId() const { return scanErrorId_; }

    const GRVJunkDevice &device() const { return device_; }
    NotificationCenter &notificationCenter() const { return *center_; }

    // Opens an existing local database (never creates one). False for a missing file or a failed open.
    [[nodiscard]] bool openDataBase(const QString &localPath);
    void closeDataBase();
    SqliteDatabase &database() { return db_; }

    // A fresh private copy of the device's photo database; the local path of "Photos.sqlite",
    // or none (scanError() says why). The copy lives until the next copy or the scanner goes.
    std::optional<QString> copyPhotoSqliteToTemp();
    // copyPhotoSqliteToTemp, then openDataBase; false (scanError() says why) when either fails.
    bool openFreshCopy();

    // The clean notifications (see GRVCleanerNotifications.h). The Complete carries the result.
    static void postStartClean(NotificationCenter &center, int type);
    static void postProgressClean(NotificationCenter &center, int type, int count, qint64 size, double rate,
                                  const QString &step = {});
    static void postCompleteClean(NotificationCenter &center, int type, const GRVCleanResultPtr &result);

protected:
    // The pause-and-stop check before each item: true when the scan must end.
    [[nodiscard]] bool checkpoint() { return control_->checkpoint(); }

    // The counting rule, for a file and for a photo whose found and checked counts and sizes
    // the caller gives (an edited photo counts both of its files).
    void addFileItem(const GRVFileDataPtr &item);
    void addPhotoItem(const GRVPhotoEntityPtr &photo, qint64 foundCount, qint64 foundSize, qint64 checkedCount,
                      qint64 checkedSize);

    // The first entry of a photo's thumbnail folder ("PhotoData/Thumbnails/V2/<dir>/<name>/"),
    // or empty when there is none or the database path is not safe.
    QString firstThumbnail(const QString &directory, const QString &fileName);

    void postStartScan(int type);
    // Progress, then the short pause that lets observers keep up.
    void postProgressScan(int type, double rate);
    void postCompleteScan(int type);
    void setScanError(const QString &text) { scanError_ = text; }

private:
    GRVJunkDevice device_;
    GRVScanControlPtr control_;
    NotificationCenter *center_;
    GRVResultList scanResult_;
    GRVPhotoList photoItems_;
    QString scanError_;
    QString scanErrorId_;
    SqliteDatabase db_;
    std::unique_ptr<GRVDatabaseCopy> copy_;
};
