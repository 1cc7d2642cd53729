// The image family of MyHelper: decoding, thumbnails, scaling and 16-bit pixel data.
#include "MyHelper.h"

#include "PictureDecoder.h"
#include "SoftwareLogging.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>

namespace {

std::optional<QByteArray> encodeJpeg(const QImage &image)
{
    // The buffer writes straight into this array and keeps a pointer to it, so the array must be
    // declared first and outlive it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(image)) {
        qCWarning(lcSoftware) << "cannot encode JPEG:" << writer.errorString();
        return std::nullopt;
    }
    return bytes;
}

QImage blackCanvas(int width, int height)
{
    // Qt returns a null image when the size is not positive or the memory cannot be had, and
    // callers test for that.
    QImage canvas(width, height, QImage::Format_RGB32);
    if (!canvas.isNull())
        canvas.fill(Qt::black);
    return canvas;
}

// 8-bit value to n bits, rounded to the nearest (there are no ties).
inline quint16 reduce(int value, int maxOut)
{
    // Adding 127, just under half of 255, turns the integer division into rounding. With maxOut
    // 31, the value 4 gives 251 / 255 = 0 and the value 5 gives 282 / 255 = 1.
    return quint16((value * maxOut + 127) / 255);
}

} // namespace

std::optional<QImage> MyHelper::imageFromFile(const QString &path)
{
    QFile file(path);
    // The size is checked before readAll, so an oversized file is refused without being loaded
    // into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > PictureDecoder::kDefaultMaxBytes) {
        qCWarning(lcSoftware).noquote() << "cannot read image" << path;
        return std::nullopt;
    }
    return imageFromData(file.readAll());
}

std::optional<QImage> MyHelper::imageFromData(const QByteArray &data)
{
    // Photos carry their orientation as EXIF data; the decoder shows them the right way up.
    QImage image = PictureDecoder::decode(data);
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Produces two bytes per pixel, low byte first, with rows from top to bottom and no padding
// between them. The one format name tested for selects 1-5-5-5 with an alpha bit; any other name
// gives 5-6-5.
std::optional<QByteArray> MyHelper::convetToAirlockData(const QImage &image, const QString &format)
{
    if (image.isNull())
        return std::nullopt;
    // In the premultiplied format colours are already scaled by alpha, so transparent areas darken
    // as if laid over black: half-transparent white is stored as about 128 per channel and reduces
    // to 16 of 31.
    const QImage canvas = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        qCWarning(lcSoftware) << "cannot make a canvas of" << image.size();
        return std::nullopt;
    }
    const bool argb1555 = format == QLatin1String("Format16bppRgb555");
    const int width = canvas.width();
    const int height = canvas.height();
    // The width is widened first so that the product is computed in qsizetype and not in int.
    QByteArray data(qsizetype(width) * height * 2, Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(data.data());
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = line[x];
            quint16 word;
            // Alpha shrinks to a single top bit, set from 128 upwards. Opaque red becomes 0x8000 |
            // 31 << 10 = 0xFC00, stored as 00 FC.
            if (argb1555) {
                word = quint16((qAlpha(p) >= 128 ? 0x8000 : 0) | reduce(qRed(p), 31) << 10
                               | reduce(qGreen(p), 31) << 5 | reduce(qBlue(p), 31));
            } else {
                // Green gets six bits here and there is no alpha bit. Pure red becomes 31 << 11 =
                // 0xF800, stored as 00 F8.
                word = quint16(reduce(qRed(p), 31) << 11 | reduce(qGreen(p), 63) << 5 | reduce(qBlue(p), 31));
            }
            *out++ = uchar(word & 0xff);
            *out++ = uchar(word >> 8);
        }
    }
    return data;
}

// Copies a centred part of the image at the top left of a black canvas. "H" cuts from the left and
// right of a wide image, any other type from the top and bottom of a tall one. The callers in this
// file pass the short side as both w and h, so canvas, source and drawn area are the same square
// and nothing is scaled.
QImage MyHelper::cutImageForSize(const QImage &image, int w, int h, const QString &type)
{
    if (image.isNull() || w <= 0 || h <= 0)
        return QImage();
    const int W = image.width();
    const int H = image.height();
    QSize canvasSize;
    QRect source;
    if (type == QLatin1String("H")) {
        canvasSize = QSize(H, int(double(H) * h / w));
        // For a 400 by 300 image with w and h of 300, the source starts at x = 50 and is 300 wide.
        source = QRect(QPoint(int((W - h) * 0.5), 0), canvasSize);
    } else {
        canvasSize = QSize(W, int(double(W) * h / w));
        // The offset is measured from the bottom edge.
        const int fromBottom = int((H - w) * 0.5);
        // Qt counts y from the top, so the offset is turned round: for 300 by 400 and a side of
        // 300, 400 - 50 - 300 = 50.
        source = QRect(QPoint(0, H - fromBottom - canvasSize.height()), canvasSize);
    }
    QImage canvas = blackCanvas(canvasSize.width(), canvasSize.height());
    if (canvas.isNull())
        return QImage();
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, w, h), image, source);
    // The painter is still alive when the return value is made, so painting is ended explicitly
    // before the canvas is handed out.
    painter.end();
    return canvas;
}

std::optional<QByteArray> MyHelper::createThumbnail(const QImage &image, int width, int height)
{
    if (image.isNull())
        return std::nullopt;
    const int W = image.width();
    const int H = image.height();
    QImage crop;
    // The centre square is cut first and then scaled, so the proportions hold as long as width and
    // height are equal. A square image takes the second branch, where nothing is cut off.
    if (W > H && H > 0)
        crop = cutImageForSize(image, H, H, QStringLiteral("H"));
    else if (H >= W && W > 0)
        crop = cutImageForSize(image, W, W, QStringLiteral("W"));
    if (crop.isNull())
        return std::nullopt;
    return suchAsScalingImage1(crop, width, height);
}

std::optional<QByteArray> MyHelper::scalingImage1(const QImage &image, int length)
{
    if (image.isNull())
        return std::nullopt;
    const int W = image.width();
    const int H = image.height();
    // The long side becomes length and the short side follows in proportion, cut to a whole
    // number: 4000 by 3000 with length 160 gives 160 by 120. Very narrow images would reach 0,
    // which the scaler refuses, so the short side is held at 1 or more.
    if (W >= H && H > 0) {
        const double exact = double(length) * H / W;
        return suchAsScalingImage1(image, length, exact < 1 ? 1 : int(exact));
    }
    if (H > W && W > 0) {
        const double exact = double(length) * W / H;
        return suchAsScalingImage1(image, exact < 1 ? 1 : int(exact), length);
    }
    return std::nullopt;
}

std::optional<QByteArray> MyHelper::suchAsScalingImage1(const QImage &image, int width, int height)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return std::nullopt;
    // Area-averaging scale first (a painter's bilinear draw aliases on large reductions),
    // then composite over black so transparent parts come out black.
    const QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage canvas = blackCanvas(width, height);
    if (scaled.isNull() || canvas.isNull())
        return std::nullopt;
    QPainter painter(&canvas);
    painter.drawImage(0, 0, scaled);
    painter.end();
    return encodeJpeg(canvas);
}

// Unlike suchAsScalingImage1, this keeps transparency and returns an image instead of JPEG bytes.
// It stretches to the exact size given, so callers work out the proportions beforehand.
QImage MyHelper::suchAsScalingImage(const QImage &image, int width, int height)
{
    if (image.isNull() || width <= 0 || height <= 0)
        return QImage();
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return QImage();
    // A new QImage has undefined pixels, and source-over drawing would blend transparent parts
    // with them.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, width, height), image);
    painter.end();
    return canvas;
}

std::optional<QImage> MyHelper::scalingImage(const QString &filePath, int length)
{
    const std::optional<QImage> image = imageFromFile(filePath);
    if (!image)
        return std::nullopt;
    const int W = image->width();
    const int H = image->height();
    const int longSide = qMax(W, H);
    const int shortSide = qMin(W, H);
    // The product is formed in 64 bits so that large sides cannot overflow. The divisor is at
    // least 1 because imageFromFile does not hand out null images.
    int scaledShort = int(qint64(length) * shortSide / longSide);
    // A side that shrinks to 0 falls back to its original length: 1000 by 2 with length 100
    // becomes 100 by 2.
    if (scaledShort == 0)
        scaledShort = shortSide;
    const QImage scaled = W >= H ? suchAsScalingImage(*image, length, scaledShort)
                                 : suchAsScalingImage(*image, scaledShort, length);
    if (scaled.isNull())
        return std::nullopt;
    return scaled;
}

std::optional<QImage> MyHelper::getIOS7thumbnails(const QString &filePath, int length)
{
    return scalingImage(filePath, length);
}

std::optional<QImage> MyHelper::getAlbumCoverImage(const QString &filePath, int length)
{
    const std::optional<QImage> image = imageFromFile(filePath);
    if (!image)
        return std::nullopt;
    const int W = image->width();
    const int H = image->height();
    // A 1200 by 800 image gives the 800 by 800 square starting at x = 200. A failed crop needs no
    // test of its own, since suchAsScalingImage returns a null image for a null one and the check
    // on the cover catches both.
    const QImage crop = W > H ? cutImageForSize(*image, H, H, QStringLiteral("H"))
                              : cutImageForSize(*image, W, W, QStringLiteral("W"));
    const QImage cover = suchAsScalingImage(crop, length, length);
    if (cover.isNull())
        return std::nullopt;
    return cover;
}
