#pragma once

#include "GRVSyncPhotoData.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <optional>

// Builds the thumbnail file the photo sync delivers for one picture: the picture file's bytes,
// small 16-bit ARGB1555 thumbnails, and a trailer of big-endian 32-bit words that places each
// part, names the picture's UUID and ends in 2 and "imth". The device's family and system
// version choose the form.
class GRVCreateSyncImage {
public:
    static constexpr int FamilyIPodTouch = 1003;
    static constexpr qint64 StandardTrailerSize = 124;
    static constexpr qint64 SmallTrailerSize = 88;

    // initWithImage: the target device's system version and family code.
    GRVCreateSyncImage(const QString &productVersion, int familyCode);

    // The whole file for a picture on the host (fromDevice false); nothing (failureReason says
    // why) when the picture file can't be read, is of no format an import brings, or gives no
    // thumbnails, or the record's UUID is not a UUID. The picture goes as the import formats
    // store it: as it is, or converted. The device-to-device form is not built.
    std::optional<QByteArray> createImageDataByTract(const GRVSyncPhotoData &record, bool fromDevice);
    std::optional<QByteArray> createImageData(const GRVSyncPhotoData &record);

    std::optional<QByteArray> writeImage(const GRVSyncPhotoData &record, const QByteArray &picture);
    std::optional<QByteArray> writeiPod3Image(const GRVSyncPhotoData &record, const QByteArray &picture);

    // Thumbnail makers: picture bytes -> 16-bit pixels, nothing for an undecodable picture.
    static std::optional<QByteArray> createThumb78_78Image(const QByteArray &picture);
    static std::optional<QByteArray> createThumb158_158Image(const QByteArray &picture);
    static std::optional<QByteArray> createThumb167_167Image(const QByteArray &picture);
    static std::optional<QByteArray> createThumb120_120Image(const QByteArray &picture);
    static std::optional<QByteArray> createThumb32_32Image(const QByteArray &picture);
    static std::optional<QByteArray> createiPod3Thumb78_78Image(const QByteArray &picture);

    // The picture operations behind the makers (Qt's y-down coordinates).
    static QImage cutOriginalImage(const QImage &picture, bool addLine);
    static QImage cutImageForSize(const QImage &picture, int a, int b, const QString &type, bool addLine);
    static QImage suchAsScalingImage(const QImage &picture, int width, int height, bool fillRectangle);
    static QImage suchAsScalingSmallImage(const QImage &picture, int width, int height);

    static std::optional<QByteArray> readFileDataMtoD(const QString &path);

    qint64 fileTatolSize() const { return fileTatolSize_; }
    // Why the last file was not built.
    QString failureReason() const { return failureReason_; }
    bool usesSmallDeviceForm() const;
    bool onlyLargeThumbnail() const;

private:
    std::optional<QByteArray> noThumbnails();

    QString productVersion_;
    QString failureReason_;
    int familyCode_ = 0;
    std::atomic<qint64> fileTatolSize_{0};
};
