#pragma once

#include "GRVSyncPhotoData.h"

#include <QByteArray>
#include <QString>

// What the photo-sync session asks of the run it delivers assets for.
class ATHCopyFileToDeviceListener {
public:
    virtual ~ATHCopyFileToDeviceListener() = default;
    // currentIdx counts the assets of this delivery from 1; totalCount is the number of records.
    virtual void beginCopyFileToDevice(const GRVSyncPhotoData &track, int currentIdx, int totalCount) {}
    // Writes the thumbnail file to the device path; false when the device did not take it.
    [[nodiscard]] virtual bool copyDataFromSrcPath(const QByteArray &data, const QString &desPath,
                                                   const GRVSyncPhotoData &track, const QString &assetID) = 0;
    virtual void completedCopyTrack(const GRVSyncPhotoData &track) {}
    // The record's picture was not delivered because no thumbnail file could be made of it.
    virtual void failedCopyTrack(const GRVSyncPhotoData &track, const QString &reason) {}
};
