#pragma once

#include "GRVAbstractScanClean.h"
#include "GRVPhotoClean.h"

// Finds the device's edited photos: photos the photo database holds an adjustment record for and
// whose edited rendering exists on the device. Each becomes one GRVPhotoEntity describing both
// files, each with its own check state (1 = that version is removed): by default the original
// is checked, so the clean keeps the edited version in its place. A rendering that is smaller
// than the photo ("SubstandardFullSizeRender.jpg", iOS 7's ".medium.JPG") is never offered as
// the photo's replacement: such records start with nothing checked.
//
// The same class runs the photo clean (cleanPhoto, see GRVPhotoClean). Scan type 44 on the page.
class GRVEditerPhotoScan : public GRVAbstractScanClean {
public:
    GRVEditerPhotoScan(GRVJunkDevice device, int scanType, GRVScanControlPtr control,
                       NotificationCenter *center = nullptr);

    int scanType() const { return scanType_; }
    void setScanType(int type) { scanType_ = type; }

    // The scan, on a fresh private copy of the device's database; the paths are ignored.
    void startScanWithPathArray(const QStringList &paths = {}) override;

    // The keys of the adjusted photos, without duplicates, in the order read.
    QList<int> queryEditerPhoto();

    // The photo clean: edited photos by their check states, and the trashed photos given.
    GRVCleanResultPtr cleanPhoto(const GRVPhotoCleanRequest &request);
    // The same in the page's terms: the checked trashed photos, all edited records, which kinds
    // to clean, and the edited photos the user confirmed removing entirely (both sides checked).
    GRVCleanResultPtr cleanPhoto(const GRVPhotoList &trashed, const GRVPhotoList &edited, bool cleanFilter,
                                 bool cleanPhotoTrash, const GRVPhotoList &confirmedWholeRemovals = {});
    // Hands tests the clean's seams (database hooks, lock wait, backup folder).
    void setCleanOptions(GRVPhotoCleanOptions options) { cleanOptions_ = std::move(options); }

    // Whether a rendering path names one of the lesser renderings.
    static bool isLesserRendering(const QString &editerFilePath);
    // Width and height as stored for the photo: exchanged for orientations 5 to 8, which turn
    // the picture a quarter.
    static QSize orientedSize(const QSize &decoded, int orientation);

private:
    GRVPhotoEntityPtr recordFor(SqliteStatement &row, bool eightOrLater);

    int scanType_;
    GRVPhotoCleanOptions cleanOptions_;
};
