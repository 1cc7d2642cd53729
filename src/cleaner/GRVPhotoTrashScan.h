#pragma once

#include "GRVAbstractScanClean.h"

// Finds the photos the device keeps in its recently-deleted state (asset rows with
// "ZTRASHEDSTATE" 1). Every photo found is checked for removal; the checked ones are removed by
// the photo clean (GRVPhotoClean). Scan type 46.
class GRVPhotoTrashScan : public GRVAbstractScanClean {
public:
    GRVPhotoTrashScan(GRVJunkDevice device, GRVScanControlPtr control, NotificationCenter *center = nullptr);

    void startScanWithPathArray(const QStringList &paths = {}) override;

    // Whether the database knows the recently-deleted state.
    bool checkSupportTrashedPhoto();
    void setTrashCount();
    void assignmentConfusedPhotoData(const QString &query);

    int iOSVersion() const { return iOSVersion_; }
    int totalCount() const { return totalCount_; }

private:
    int iOSVersion_ = 0;
    int totalCount_ = 0;
    int curIndex_ = 0;
};
