#pragma once
#include <QtGlobal>

// What the photo-junk list needs of the photo-junk page: the checked size of each scanner's
// result. The list rewrites the trash scanner's figure from its own checked rows and posts the
// three summed as "Statistics_Size". The page implements it over its scanners, so the list
// never depends on the scanning engine.
class GRVPhotoJunkScanResults
{
public:
    enum Scan { FilterPhotoScan, PhotoTrashScan, PhotoCachesScan };

    virtual ~GRVPhotoJunkScanResults() = default;
    // Bytes checked in that scanner's result (its checkFileSize).
    virtual qint64 checkFileSize(Scan scan) const = 0;
    virtual void setCheckFileSize(Scan scan, qint64 bytes) = 0;

    qint64 totalCheckFileSize() const
    {
        return checkFileSize(FilterPhotoScan) + checkFileSize(PhotoTrashScan) + checkFileSize(PhotoCachesScan);
    }
};
