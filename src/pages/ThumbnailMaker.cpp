/*
 * Makes a square thumbnail from a photo record. candidates() lists the files that could serve, in
 * order of preference; makeThumbnail() reads them in turn through read() and hands the first bytes
 * it gets to squareThumbnail(), which decodes, crops and scales. Files come from this computer or
 * from the device, depending on the context. Failure at any step shows as an empty optional or a
 * null image.
 */
#include "ThumbnailMaker.h"

#include "PagesLog.h"

#include <ExtendTool.h>
#include <GRVDeviceFileAccess.h>
#include <PictureDecoder.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>

bool ThumbnailContext::isIOS7OrLater(const QString &productVersion)
{
    return ExtendTool::isVersionMajorEqual(productVersion, QStringLiteral("7"));
}

namespace {

bool exists(const QString &path, bool onHost, const ThumbnailContext &context)
{
    // Records may lack a path; an empty one counts as absent without asking the device.
    if (path.isEmpty())
        return false;
    if (onHost)
        return QFileInfo(path).isFile();
    return context.files && context.files->fileExists(path);
}

} // namespace

std::vector<ThumbnailMaker::Source> ThumbnailMaker::candidates(const GRVPhotoEntity &record,
                                                               const ThumbnailContext &context)
{
    const Origin origin = context.isImportloadImg ? Origin::Host : Origin::Device;
    std::vector<Source> out;
    // Empty paths are left out, so the list holds only paths worth trying. onlyIfPresent tells
    // chooseSource() whether to test for the file first.
    auto add = [&](const QString &path, bool onlyIfPresent = true) {
        if (!path.isEmpty())
            out.push_back({path, origin, onlyIfPresent});
    };
    switch (record.photoKind()) {
    case 0:
        // Order is preference: the thumbnail file first, then the full picture, then the iCloud
        // path.
        if (context.ios7OrLater) {
            add(record.thumbPath());
            add(record.allPath());
            add(record.icloudPath());
        } else {
            add(record.allPath());
        }
        break;
    case 1:
        if (context.ios7OrLater) {
            add(record.thumbPath());
            // The poster frame is taken on trust; a failed read just leaves the placeholder.
            add(record.videoPath(), false);
        } else {
            add(record.videoPath());
        }
        break;
    // Other kinds yield no candidates, so makeThumbnail() returns a null image for them.
    default:
        break;
    }
    return out;
}

ThumbnailMaker::Source ThumbnailMaker::chooseSource(const GRVPhotoEntity &record, const ThumbnailContext &context)
{
    // Decides by presence alone and reads nothing. makeThumbnail() can end up with a later source,
    // for instance when the first file exists but is larger than maxFileBytes.
    for (const Source &s : candidates(record, context))
        if (!s.onlyIfPresent || exists(s.path, s.origin == Origin::Host, context))
            return s;
    return {};
}

std::optional<QByteArray> ThumbnailMaker::read(const Source &source, const ThumbnailContext &context,
                                               const ThumbnailLimits &limits)
{
    switch (source.origin) {
    case Origin::None:
        return std::nullopt;
    case Origin::Host: {
        QFile file(source.path);
        // The size is checked before reading, so an oversized file is never pulled into memory.
        if (!file.open(QIODevice::ReadOnly) || file.size() > limits.maxFileBytes)
            return std::nullopt;
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return std::nullopt;
        return data;
    }
    case Origin::Device:
        if (!context.files)
            return std::nullopt;
        // The same byte limit goes along with the device read.
        return context.files->readWholeFile(source.path, limits.maxFileBytes);
    }
    return std::nullopt;
}

QImage ThumbnailMaker::squareThumbnail(const QByteArray &data, const ThumbnailLimits &limits)
{
    if (data.isEmpty())
        return {};
    // Decoded at the smallest size whose shorter side still covers the thumbnail: a JPEG
    // scales while decoding, so a full original costs a fraction of its pixels.
    PictureDecoder::Request request;
    request.coverSide = limits.side;
    request.maxBytes = limits.maxDecodeBytes;
    const QImage image = PictureDecoder::decode(data, request);
    if (image.isNull())
        return {};
    // Takes the largest centred square: for 400 x 300 the side is 300 and the crop starts at x 50,
    // y 0. Since the crop is square already, scaling without regard to aspect ratio distorts
    // nothing.
    const int side = std::min(image.width(), image.height());
    const QRect square((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    // Drawn in an opaque cell: what is see-through shows white, not the black of its colour bytes.
    return PictureDecoder::onWhite(
        image.copy(square).scaled(limits.side, limits.side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage ThumbnailMaker::makeThumbnail(const GRVPhotoEntity &record, const ThumbnailContext &context,
                                     const ThumbnailLimits &limits)
{
    for (const Source &source : candidates(record, context)) {
        // No separate presence test is made: a missing file simply fails to read and the next
        // candidate follows, which saves a query to the device.
        const std::optional<QByteArray> data = read(source, context, limits);
        // The first readable source settles the result; if its bytes do not decode, the image is
        // null and no further candidate is read.
        if (data)
            return squareThumbnail(*data, limits);
        if (!source.onlyIfPresent)
            break;
    }
    return {};
}

bool ThumbnailMaker::existsInCloud(const GRVPhotoEntity &record, const ThumbnailContext &context)
{
    // The iCloud path is looked up on the device, hence the false for onHost. Import pages show
    // files of this computer, so for them the answer is no without any lookup.
    return !context.isImportloadImg && exists(record.icloudPath(), false, context);
}
