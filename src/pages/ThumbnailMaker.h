#pragma once
#include <GRVPhotoEntity.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class GRVDeviceFileAccess;

// Where a controller's records come from: the device's media area, or host files (the import
// page's records, isImportloadImg).
struct ThumbnailContext
{
    std::shared_ptr<GRVDeviceFileAccess> files;   // may be null for host records
    bool ios7OrLater = true;                     // the device keeps V2 thumbnail folders
    bool isImportloadImg = false;

    static bool isIOS7OrLater(const QString &productVersion);
};

// Pictures off a device are untrusted: a file above maxFileBytes or a picture whose decoded
// size would exceed maxDecodeBytes is not decoded (the cell keeps its placeholder).
struct ThumbnailLimits
{
    qint64 maxFileBytes = 64LL * 1024 * 1024;
    qint64 maxDecodeBytes = 256LL * 1024 * 1024;
    int side = 140;
};

// The worker side of a thumbnail: which file, read whole, decoded scaled, turned upright,
// cut to the centred square. Every function may touch the device: call them on a worker
// thread, never on the GUI thread.
class ThumbnailMaker
{
public:
    enum class Origin { None, Device, Host };
    struct Source
    {
        QString path;
        Origin origin = Origin::None;
        bool onlyIfPresent = true;   // skipped when missing (else tried on trust)
    };
    // The table below in order of preference.
    static std::vector<Source> candidates(const GRVPhotoEntity &record, const ThumbnailContext &context);

    // The file a record's thumbnail is made from, by kind and system version:
    //   photo, 7 or later: thumbPath, else allPath, else icloudPath, each when it exists
    //   photo, earlier:    allPath when it exists
    //   video, 7 or later: thumbPath when it exists, else videoPath (tried unchecked)
    //   video, earlier:    videoPath when it exists
    // Device records are tested and read on the device only, host records on the host only:
    // a device path never names a host file.
    static Source chooseSource(const GRVPhotoEntity &record, const ThumbnailContext &context);
    static std::optional<QByteArray> read(const Source &source, const ThumbnailContext &context,
                                          const ThumbnailLimits &limits);
    // The centred square scaled to side x side, EXIF orientation applied; null when the data is
    // no picture, is damaged or would decode above the limit.
    static QImage squareThumbnail(const QByteArray &data, const ThumbnailLimits &limits);
    // The three steps; null when any fails. A candidate that must be present is simply read (a
    // missing file fails its read, which costs the device no more than asking whether it exists).
    static QImage makeThumbnail(const GRVPhotoEntity &record, const ThumbnailContext &context,
                                const ThumbnailLimits &limits = {});
    // True when the record's cloud copy exists (it shows the "icloud" badge).
    static bool existsInCloud(const GRVPhotoEntity &record, const ThumbnailContext &context);
};
