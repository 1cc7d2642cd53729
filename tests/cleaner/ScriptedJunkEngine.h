/*
 * Plays junk scans and cleans from preset values, so a test decides what a scan finds, when it
 * fails and what a clean reports. The engine gives each scanner its own copy of the Script stored
 * for its type, so a script must be filled in before makeScanner runs. The scanner then posts its
 * start, items, progress and end through its base class. Cleans delete nothing; they note the call
 * and build a result from the engine's fields or the scan's checked size.
 */
#pragma once

// A junk engine whose scanners follow a script instead of reading a device.
#include "GRVAbstractScanClean.h"
#include "GRVJunkRunController.h"
#include "GRVScanType.h"

#include <atomic>
#include <functional>
#include <map>

struct Script {
    int items = 2;
    qint64 itemSize = 100;
    // A failing scan still posts its start and end, but adds no items and calls neither hook.
    bool fail = false;
    // Called on the worker before each item (type, item).
    std::function<void(int, int)> beforeItem;
    // Called on the worker once the scan posted its end (type).
    std::function<void(int)> afterScan;
};

class ScriptedScanner : public GRVAbstractScanClean {
public:
    ScriptedScanner(int type, Script script, GRVScanControlPtr control, NotificationCenter *center)
        : GRVAbstractScanClean(GRVJunkDevice{}, std::move(control), center), type_(type), script_(std::move(script))
    {
    }

    void startScanWithPathArray(const QStringList &paths) override
    {
        paths_ = paths;
        // Set after paths_, so another thread that sees true here can also read the paths.
        started = true;
        postStartScan(type_);
        if (script_.fail) {
            setScanError(QStringLiteral("no database"));
            postCompleteScan(type_);
            return;
        }
        for (int i = 0; i < script_.items; ++i) {
            if (script_.beforeItem)
                script_.beforeItem(type_, i);
            // Asked after beforeItem, so a stop requested in that hook takes effect before item i
            // is added: stopping at i = 1 leaves one item. The end is still posted.
            if (checkpoint())
                break;
            add(i);
            postProgressScan(type_, double(i + 1) / script_.items);
        }
        postCompleteScan(type_);
        if (script_.afterScan)
            script_.afterScan(type_);
    }

    std::atomic<bool> started{false};
    QStringList paths_;

private:
    void add(int i)
    {
        const qint64 size = script_.itemSize;
        if (type_ == GRVScanTypePhotoCache) {
            auto file = std::make_shared<GRVFileData>();
            file->checkState = 1;
            file->fileSize = size;
            file->filePath = QStringLiteral("/DCIM/.THMB/%1.THM").arg(i);
            file->fileName = QStringLiteral("%1.THM").arg(i);
            addFileItem(file);
            return;
        }
        auto photo = std::make_shared<GRVPhotoEntity>();
        photo->setMark(i);
        photo->setOriginalFileSize(size);
        if (type_ == GRVScanTypeEditerPhoto) {
            // With itemSize 100 the edited copy is 50, so the item totals 150 bytes with 100
            // checked.
            photo->setEditerFileSize(size / 2);
            addPhotoItem(photo, 2, size + size / 2, 1, size);   // the original checked
        } else {
            photo->setCheckState(1);
            addPhotoItem(photo, 1, size, 1, size);
        }
    }

    int type_;
    Script script_;
};

class ScriptedEngine : public GRVJunkRunEngine {
public:
    std::map<int, Script> scripts;
    std::vector<ScriptedScanner *> made;   // owned by the run
    std::vector<GRVPhotoCleanRequest> photoCleans;
    int cacheCleans = 0;
    qint64 photoFreed = 0;
    bool photoFails = false;
    std::function<void()> duringClean;
    QString backup = QStringLiteral("/backups/SIMSERIAL");
    std::atomic<DeviceReach> reachNow{DeviceReach::Answering};

    std::unique_ptr<GRVAbstractScanClean> makeScanner(int type, GRVScanControlPtr control,
                                                      NotificationCenter *center) override
    {
        // A type with no script gets a default one here: two items of 100 bytes.
        auto scanner = std::make_unique<ScriptedScanner>(type, scripts[type], std::move(control), center);
        made.push_back(scanner.get());
        return scanner;
    }
    GRVCleanResultPtr cleanPhoto(GRVAbstractScanClean &, const GRVPhotoCleanRequest &request) override
    {
        photoCleans.push_back(request);
        // Runs before the result is filled in, so the hook can still change photoFails or
        // photoFreed for this same clean.
        if (duringClean)
            duringClean();
        auto result = std::make_shared<GRVCleanResult>();
        result->success = !photoFails;
        result->error = photoFails ? QStringLiteral("the database changed on the device") : QString();
        result->bytesFreed = photoFails ? 0 : photoFreed;
        // Added on success as well as failure, so a successful clean also carries a dropped item.
        GRVCleanItemResult failed;
        failed.outcome = GRVCleanItemResult::Outcome::Dropped;
        failed.path = QStringLiteral("DCIM/100APPLE/IMG_0001.JPG");
        failed.reason = QStringLiteral("restored on the device");
        result->items.push_back(failed);
        return result;
    }
    QString backupFolder() const override { return backup; }
    DeviceReach reach() override { return reachNow; }
    GRVCleanResultPtr cleanCaches(GRVAbstractScanClean &caches) override
    {
        ++cacheCleans;
        auto result = std::make_shared<GRVCleanResult>();
        result->success = true;
        // A checked size of 200 is reported as 199, which shows whether a caller uses this result
        // or the scan's own total.
        result->bytesFreed = caches.getScanResult().checkFileSize - 1;   // one byte short: measured, not summed
        return result;
    }
};

