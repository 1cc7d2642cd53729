/*
 * Turns one picture into the file that the photo sync sends to a device. createImageData reads the
 * picture, has it converted where its format needs that, and passes the resulting bytes to
 * writeImage or writeiPod3Image, chosen by device family and system version. Those decode the
 * bytes afresh for each thumbnail, then append picture, thumbnails and trailer in one fixed order,
 * from which the offsets are computed as running sums. A missing part stops the build, so a file
 * comes out whole or not at all. The reason for a failure and the running total of bytes built
 * stay in the object between calls.
 */
#include "GRVCreateSyncImage.h"

#include "ImportPictureFormats.h"
#include "MyHelper.h"
#include "PhotoTransModelLog.h"
#include "PictureDecoder.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QVersionNumber>

namespace {

constexpr qint64 kReadChunk = 102400;
const QString kArgb1555 = QStringLiteral("Format16bppRgb555");

// Versions compare number by number, not as text, so "10.0" is at least "8.3" although its first
// character sorts lower. An empty version ranks below every minimum used here.
bool versionAtLeast(const QString &version, const QString &minimum)
{
    return QVersionNumber::fromString(version) >= QVersionNumber::fromString(minimum);
}

// The makers fill this by position, and the crop limits come height first, the reverse of the
// target's order: {79, 78, 78, 79} is a target 79 wide and 78 high, with cropping above 78 high or
// 79 wide.
struct Maker {
    int width, height;     // target
    int cropHeight, cropWidth;  // a larger picture is cropped first
    bool line, fill;
};

// Works on the decoded size, not the size of the original. Nothing comes back when decoding,
// cropping or scaling fails; the callers turn that into an empty array and test for it.
std::optional<QByteArray> makeThumbnail(const QByteArray &bytes, const Maker &m)
{
    // Decoded only as large as the thumbnail needs: a big camera picture decodes at a fraction
    // of its size, well within the decoder's limits.
    PictureDecoder::Request request;
    request.coverSide = std::max(m.width, m.height);
    // The thumbnails have no see-through pixels: those of the picture show white.
    const QImage picture = PictureDecoder::onWhite(PictureDecoder::decode(bytes, request));
    if (picture.isNull()) {
        qCWarning(lcPhotoModel) << "Original image is nil";
        return std::nullopt;
    }
    QImage scaled;
    // One side over its limit is enough. A 300 x 20 picture for the 79 x 78 target is cut to its
    // middle 20 x 20 square and then enlarged, which keeps its proportions.
    if (picture.height() > m.cropHeight || picture.width() > m.cropWidth) {
        const QImage crop = GRVCreateSyncImage::cutOriginalImage(picture, m.line);
        if (crop.isNull())
            return std::nullopt;
        scaled = GRVCreateSyncImage::suchAsScalingImage(crop, m.width, m.height, m.fill);
    } else {
        // A picture within both limits is not cropped but stretched to the target, so its
        // proportions can change. The second pass keeps that size and matters for the fill layout,
        // which shifts and narrows the picture. The line option has no effect on this path.
        const QImage stretched = GRVCreateSyncImage::suchAsScalingSmallImage(picture, m.width, m.height);
        scaled = GRVCreateSyncImage::suchAsScalingImage(stretched, m.width, m.height, m.fill);
    }
    if (scaled.isNull())
        return std::nullopt;
    return MyHelper::convetToAirlockData(scaled, kArgb1555);
}

// Each word must add exactly 4 bytes, because the trailer size constants count on it.
void appendWord(QByteArray &out, qint64 value)
{
    out += MyHelper::intToBytes(value);
}

// Dashes are dropped wherever they stand, then exactly 32 hex digits must remain:
// "00000000-0000-0000-0000-000000000064" gives 16 bytes ending in 0x64. The length matters because
// the UUID sits in the trailer without a length of its own.
std::optional<QByteArray> uuidBytes(const QString &uuid)
{
    const QString hex = QString(uuid).remove(QLatin1Char('-'));
    const QByteArray bytes = MyHelper::My16NSStringToNSData(hex);
    static const QRegularExpression hex32(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    if (!hex32.match(hex).hasMatch() || bytes.size() != 16) {
        qCWarning(lcPhotoModel).noquote() << "not a photo UUID:" << uuid;
        return std::nullopt;
    }
    return bytes;
}

} // namespace

GRVCreateSyncImage::GRVCreateSyncImage(const QString &productVersion, int familyCode)
    : productVersion_(productVersion), familyCode_(familyCode)
{
}

// This test comes before onlyLargeThumbnail, so an iPod touch at 8.3 or later still gets the small
// form.
bool GRVCreateSyncImage::usesSmallDeviceForm() const
{
    return familyCode_ == FamilyIPodTouch && versionAtLeast(productVersion_, QStringLiteral("5"));
}

bool GRVCreateSyncImage::onlyLargeThumbnail() const
{
    return versionAtLeast(productVersion_, QStringLiteral("8.3"));
}

std::optional<QByteArray> GRVCreateSyncImage::createImageDataByTract(const GRVSyncPhotoData &record, bool fromDevice)
{
    if (fromDevice) {
        // The device-to-device form has no caller; it is not built.
        qCWarning(lcPhotoModel) << "device-to-device thumbnail files are not supported";
        return std::nullopt;
    }
    return createImageData(record);
}

std::optional<QByteArray> GRVCreateSyncImage::createImageData(const GRVSyncPhotoData &record)
{
    // Cleared first so that a reason left by an earlier picture is not reported for this one.
    failureReason_.clear();
    const std::optional<QByteArray> file = readFileDataMtoD(record.photoName);
    if (!file) {
        failureReason_ = QStringLiteral("the picture file could not be read");
        return std::nullopt;
    }
    // The device keeps what it is given, named after what it is: a format its library does not
    // show goes converted.
    QString why;
    const std::optional<ImportPictureFormats::Stored> stored = ImportPictureFormats::storedForm(*file, &why);
    if (!stored) {
        qCWarning(lcPhotoModel).noquote() << "not delivered:" << record.photoName << why;
        failureReason_ = why;
        return std::nullopt;
    }
    // The thumbnails are made from the stored bytes, the same ones placed in the file, so they
    // match the picture even when it was converted.
    return usesSmallDeviceForm() ? writeiPod3Image(record, stored->bytes) : writeImage(record, stored->bytes);
}

// An empty file gives an empty array, not nothing; only a missing file or a failed open or read
// gives nothing.
std::optional<QByteArray> GRVCreateSyncImage::readFileDataMtoD(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPhotoModel).noquote() << "create thumbnail open file error" << path << file.errorString();
        return std::nullopt;
    }
    QByteArray data;
    data.reserve(qsizetype(std::max<qint64>(file.size(), 0)));
    for (;;) {
        const QByteArray chunk = file.read(kReadChunk);
        if (chunk.isEmpty())
            break;
        data += chunk;
    }
    // An empty chunk ends the loop both at the end of the file and on a read error. Without this
    // check a picture cut short would pass as complete.
    if (file.error() != QFileDevice::NoError) {
        qCWarning(lcPhotoModel).noquote() << "reading" << path << "failed:" << file.errorString();
        return std::nullopt;
    }
    return data;
}

std::optional<QByteArray> GRVCreateSyncImage::writeImage(const GRVSyncPhotoData &record, const QByteArray &picture)
{
    // Checked before the costly decoding, since no file can be built without it.
    const std::optional<QByteArray> uuid = uuidBytes(record.photoUUID);
    if (!uuid) {
        failureReason_ = QStringLiteral("the picture's sync record has no UUID");
        return std::nullopt;
    }
    // An array left empty means either a thumbnail this version does not get or one that failed;
    // the test below tells the two apart.
    QByteArray t3041, t3141, t4040, t4031, t4032;
    {
        // Decoded pictures live only inside this scope.
        if (onlyLargeThumbnail()) {
            qCInfo(lcPhotoModel) << "version major equal 8.3";
            t4040 = createThumb167_167Image(picture).value_or(QByteArray());
        } else {
            t3041 = createThumb78_78Image(picture).value_or(QByteArray());
            t3141 = createThumb158_158Image(picture).value_or(QByteArray());
            t4040 = createThumb167_167Image(picture).value_or(QByteArray());
            t4031 = createThumb120_120Image(picture).value_or(QByteArray());
            t4032 = createThumb32_32Image(picture).value_or(QByteArray());
        }
    }
    // A picture the device gets without its thumbnails shows as a blank in its library.
    if (t4040.isEmpty() || (!onlyLargeThumbnail() && (t3041.isEmpty() || t3141.isEmpty() || t4031.isEmpty() || t4032.isEmpty())))
        return noThumbnails();
    // The picture size in the trailer is the size of the bytes placed here, so it always
    // agrees with the offsets.
    const qint64 size = picture.size();
    // Each part starts where the one before ends, and a part left out has size 0, so its offset
    // equals the next one. With a 1000 byte picture and only a t4040 of 56448 bytes, the first
    // three offsets are 1000, the last two and the trailer are 57448, and the file is 57572 bytes
    // long.
    const qint64 off3041 = size;
    const qint64 off3141 = off3041 + t3041.size();
    const qint64 off4040 = off3141 + t3141.size();
    const qint64 off4031 = off4040 + t4040.size();
    const qint64 off4032 = off4031 + t4031.size();
    const qint64 trailer = off4032 + t4032.size();

    QByteArray out;
    out.reserve(qsizetype(trailer + StandardTrailerSize));
    out += picture;
    out += t3041;
    out += t3141;
    out += t4040;
    out += t4031;
    out += t4032;
    // These 24 words take 96 bytes; the UUID adds 16, the two words after it 8 and "imth" 4, which
    // makes StandardTrailerSize, 124. Adding or removing a word means changing that constant, as
    // the file length written below depends on it.
    for (const qint64 w : {qint64(4035), qint64(0), size, qint64(3041), off3041, qint64(t3041.size()), qint64(3141), off3141,
                           qint64(t3141.size()), qint64(4040), off4040, qint64(t4040.size()), qint64(4031), off4031,
                           qint64(t4031.size()), qint64(4032), off4032,
                           // The device expects 2048 here whether or not the 32 x 32 thumbnail is present.
                           qint64(2048), qint64(0), qint64(32), qint64(0), qint64(6), qint64(12), trailer})
        appendWord(out, w);
    out += *uuid;
    appendWord(out, trailer + StandardTrailerSize);
    appendWord(out, 2);
    out += "imth";
    // Adds up over all files this object finishes; a failed one adds nothing.
    fileTatolSize_ += out.size();
    return out;
}

// Follows the same scheme as writeImage with two thumbnails, and its 78 high one is 80 wide
// instead of 79.
std::optional<QByteArray> GRVCreateSyncImage::writeiPod3Image(const GRVSyncPhotoData &record, const QByteArray &picture)
{
    const std::optional<QByteArray> uuid = uuidBytes(record.photoUUID);
    if (!uuid) {
        failureReason_ = QStringLiteral("the picture's sync record has no UUID");
        return std::nullopt;
    }
    QByteArray t3041, t4031;
    {
        t3041 = createiPod3Thumb78_78Image(picture).value_or(QByteArray());
        t4031 = createThumb120_120Image(picture).value_or(QByteArray());
    }
    if (t3041.isEmpty() || t4031.isEmpty())
        return noThumbnails();
    const qint64 size = picture.size();
    const qint64 off3041 = size;
    const qint64 off4031 = off3041 + t3041.size();
    const qint64 trailer = off4031 + t4031.size();
    QByteArray out;
    out.reserve(qsizetype(trailer + SmallTrailerSize));
    out += picture;
    out += t3041;
    out += t4031;
    // Here 15 words take 60 bytes, and with the UUID, two words and "imth" that makes
    // SmallTrailerSize, 88. The fixed 28800 equals 120 x 120 pixels at 2 bytes each.
    for (const qint64 w : {qint64(4036), qint64(0), size, qint64(3041), off3041, qint64(t3041.size()), qint64(4031), off4031,
                           qint64(28800), qint64(0), qint64(32), qint64(0), qint64(3), qint64(12), trailer})
        appendWord(out, w);
    out += *uuid;
    appendWord(out, trailer + SmallTrailerSize);
    appendWord(out, 2);
    out += "imth";
    fileTatolSize_ += out.size();
    return out;
}

std::optional<QByteArray> GRVCreateSyncImage::noThumbnails()
{
    failureReason_ = QStringLiteral("no thumbnails could be made of the picture (damaged, or too large)");
    qCWarning(lcPhotoModel).noquote() << failureReason_;
    return std::nullopt;
}

std::optional<QByteArray> GRVCreateSyncImage::createThumb78_78Image(const QByteArray &p)
{
    return makeThumbnail(p, {79, 78, 78, 79, false, false});
}

std::optional<QByteArray> GRVCreateSyncImage::createThumb158_158Image(const QByteArray &p)
{
    return makeThumbnail(p, {160, 158, 158, 160, true, true});
}

std::optional<QByteArray> GRVCreateSyncImage::createThumb167_167Image(const QByteArray &p)
{
    return makeThumbnail(p, {168, 168, 168, 168, false, true});
}

std::optional<QByteArray> GRVCreateSyncImage::createThumb120_120Image(const QByteArray &p)
{
    return makeThumbnail(p, {120, 120, 120, 120, false, false});
}

std::optional<QByteArray> GRVCreateSyncImage::createThumb32_32Image(const QByteArray &p)
{
    return makeThumbnail(p, {32, 32, 32, 32, false, false});
}

std::optional<QByteArray> GRVCreateSyncImage::createiPod3Thumb78_78Image(const QByteArray &p)
{
    return makeThumbnail(p, {80, 78, 78, 80, false, false});
}

// Cuts the middle square whose side is the shorter side. A square picture takes the second branch
// and keeps its whole area.
QImage GRVCreateSyncImage::cutOriginalImage(const QImage &picture, bool addLine)
{
    if (picture.width() > picture.height())
        return cutImageForSize(picture, picture.height(), picture.height(), QStringLiteral("H"), addLine);
    return cutImageForSize(picture, picture.width(), picture.width(), QStringLiteral("W"), addLine);
}

// The callers above pass the shorter side as both a and b. Source, canvas and target then have the
// same size, so without the line option pixels are copied unscaled. A 224 x 168 picture gives a
// source of 168 x 168 starting at x = 28.
QImage GRVCreateSyncImage::cutImageForSize(const QImage &picture, int a, int b, const QString &type, bool addLine)
{
    if (picture.isNull() || a <= 0 || b <= 0)
        return {};
    QRect source;
    if (type == QLatin1String("H"))
        source = QRect((picture.width() - b) / 2, 0, picture.height(), int(qint64(b) * picture.height() / a));
    else
        source = QRect(0, (picture.height() - a) / 2, picture.width(), int(qint64(b) * picture.width() / a));
    QImage canvas(source.size(), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        qCWarning(lcPhotoModel) << "Cut image error: no canvas of" << source.size();
        return {};
    }
    // The black shows wherever the line option leaves the canvas uncovered, and so forms the
    // frame.
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With the line option the picture sits 1 px in from the left, 2 px from the right and
    // 3 px up from the bottom (measured bottom-up: (1, 3, a - 3, b - 1)), leaving a dark frame line.
    const QRectF target = addLine ? QRectF(1, b - (3 + (b - 1)), a - 3, b - 1) : QRectF(0, 0, a, b);
    // For a = b = 158 the line target is (1, -2, 155, 157): two rows fall off the top, while one
    // column on the left, two on the right and three rows at the bottom stay black.
    painter.drawImage(target, picture, source);
    painter.end();
    return canvas;
}

QImage GRVCreateSyncImage::suchAsScalingImage(const QImage &picture, int width, int height, bool fillRectangle)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return {};
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        qCWarning(lcPhotoModel) << "Scaling image error: no canvas of" << width << height;
        return {};
    }
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The fill option draws into (0, 8, width - 9, height) measured bottom-up: the picture is
    // shifted up by 8 px, leaving white columns on the right and white rows at the bottom.
    const QRectF target = fillRectangle ? QRectF(0, -8, width - 9, height) : QRectF(0, 0, width, height);
    // For 168 x 168 the fill target is (0, -8, 159, 168), so the top 8 rows are clipped, and 9
    // columns on the right and 8 rows at the bottom stay white.
    painter.drawImage(target, picture);
    painter.end();
    return canvas;
}

// Stretches each axis on its own: a 100 x 50 picture for 168 x 168 grows 1.68 times in width and
// 3.36 times in height. The picture covers the whole canvas, so the black fill does not show as a
// border.
QImage GRVCreateSyncImage::suchAsScalingSmallImage(const QImage &picture, int width, int height)
{
    if (picture.isNull() || width <= 0 || height <= 0)
        return {};
    QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), picture);
    painter.end();
    return canvas;
}
