#pragma once

#include "GRVAbstractScanClean.h"
#include "GRVCleanResult.h"

// Finds every file below given device folders ("/DCIM/.THMB", "/PhotoData/Backup",
// "/Books/Backup" on the page) and removes the checked ones. Scan type 4 on the page.
//
// The walk lists each folder and goes down only into entries the device reports as folders: a
// link is never followed (a link inside a cache folder could point at the user's photos), and
// the clean deletes only regular files that still lie inside one of the scanned roots.
class GRVPhotoCacheScan : public GRVAbstractScanClean {
public:
    GRVPhotoCacheScan(GRVJunkDevice device, int scanType, GRVScanControlPtr control,
                      NotificationCenter *center = nullptr);

    int scanType() const { return scanType_; }
    void setScanType(int type) { scanType_ = type; }

    void startScanWithPathArray(const QStringList &paths) override;
    void cleanScanItem() override;
    // The outcome of the last clean (none before one ran).
    GRVCleanResultPtr lastCleanResult() const { return lastClean_; }

private:
    void walk(const QString &folder, double rate, int depth);
    void addFile(const AMFileEntity &entry, bool withName, double rate);
    // Why the file at path must not be deleted now, or none when it may.
    std::optional<QString> refuseDelete(const QString &path, qint64 *size, QSet<QString> *knownFolders);

    int scanType_;
    QStringList roots_;   // the normalised roots of the last scan
    GRVCleanResultPtr lastClean_;
};
