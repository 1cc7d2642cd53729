/*
 * Feeds synthetic pictures to the image functions of MyHelper and reads the results back. Calls
 * that produce JPEG hand over an optional byte array, which decode turns into a QImage again, and
 * near then absorbs the colour error of the compression. The 16-bit packers and the crops skip
 * JPEG, so they are compared exactly. Functions that take a path get files written to a temporary
 * folder, and the tests share nothing but the two constant colours.
 */
#include "MyHelper.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The red channel of the two colours differs by 255, far beyond the tolerance of near, so a sample
// from the wrong area cannot pass.
const QRgb kBand = qRgb(255, 0, 0);
const QRgb kCentre = qRgb(0, 200, 0);

// An image whose outer bands along its longer side are red and whose centre square is green.
QImage banded(int width, int height)
{
    // Format_RGB32 stores one QRgb per pixel, which the cast of the scan line below relies on.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kBand);
    // For 400x100 the side is 100 and the square starts at x = 150, covering columns 150 to 249. A
    // square image is green all over, with no band.
    const int side = qMin(width, height);
    const QRect centre((width - side) / 2, (height - side) / 2, side, side);
    for (int y = centre.top(); y <= centre.bottom(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // QRect::right() is the last column inside the rectangle, while std::fill wants one past
        // the end, hence the + 1.
        std::fill(line + centre.left(), line + centre.right() + 1, kCentre);
    }
    return image;
}

// Compares channel by channel and ignores alpha. A tolerance of 0 demands equal colours, which
// suits results that never went through JPEG.
bool near(QRgb a, QRgb b, int tolerance = 40)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A missing result becomes a null image of size 0x0, so the size check of the caller fails instead
// of an empty optional being dereferenced.
QImage decode(const std::optional<QByteArray> &jpeg)
{
    if (!jpeg)
        return QImage();
    EXPECT_TRUE(jpeg->startsWith("\xff\xd8"));
    return QImage::fromData(*jpeg, "JPEG");
}

TEST(MyHelperImage, ThumbnailShowsTheCentredSquare)
{
    struct Case { int w; int h; QRgb edge; };
    const Case cases[] = {
        {4000, 3000, kCentre},
        {3000, 4000, kCentre},
        {500, 500, kCentre},
        {301, 200, kCentre},
        {200, 301, kCentre},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const QImage thumb = decode(MyHelper::createThumbnail(banded(c.w, c.h), 140, 140));
        // Fatal on purpose: the fixed sample points below are only valid in a 140x140 image.
        ASSERT_EQ(thumb.size(), QSize(140, 140));
        // Four of the points lie two pixels inside the edges, where a band would show if the whole
        // picture were squeezed instead of cropped. Squeezing 4000x3000 would leave 500 / 4000 *
        // 140 = 17 red columns on the left, covering x = 2.
        for (QPoint p : {QPoint(70, 70), QPoint(2, 70), QPoint(137, 70), QPoint(70, 2), QPoint(70, 137)})
            EXPECT_TRUE(near(thumb.pixel(p), c.edge)) << p.x() << "," << p.y() << " " << std::hex << thumb.pixel(p);
    }
    EXPECT_EQ(decode(MyHelper::createThumbnail(banded(300, 200), 110, 60)).size(), QSize(110, 60));
}

TEST(MyHelperImage, ScalingToALongSide)
{
    // The longer side becomes the asked length and the other follows with its fraction dropped:
    // 256 * 200 / 300 = 170.67 gives 170. For 4000x10 the short side would be 0.64, so it is held
    // at 1. Smaller pictures are enlarged, as 100x100 shows.
    struct Case { QSize source; int length; QSize result; };
    const Case cases[] = {
        {{4000, 10}, 256, {256, 1}},
        {{10, 4000}, 256, {1, 256}},
        {{300, 200}, 256, {256, 170}},
        {{200, 300}, 256, {170, 256}},
        {{100, 100}, 256, {256, 256}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.source.width()) + "x" + std::to_string(c.source.height()));
        QImage source(c.source, QImage::Format_RGB32);
        source.fill(Qt::white);
        EXPECT_EQ(decode(MyHelper::scalingImage1(source, c.length)).size(), c.result);
    }
}

TEST(MyHelperImage, NothingForMissingImagesOrSizes)
{
    // A valid picture, so that the refusal further down can only come from the zero width.
    QImage one(4, 4, QImage::Format_RGB32);
    one.fill(Qt::white);
    EXPECT_FALSE(MyHelper::createThumbnail(QImage(), 140, 140));
    EXPECT_FALSE(MyHelper::scalingImage1(QImage(), 256));
    EXPECT_FALSE(MyHelper::suchAsScalingImage1(QImage(), 10, 10));
    EXPECT_FALSE(MyHelper::suchAsScalingImage1(one, 0, 10));
    EXPECT_FALSE(MyHelper::convetToAirlockData(QImage(), "Format16bppRgb555"));
    // These two return a plain QImage, so their sign of failure is a null image rather than an
    // empty optional.
    EXPECT_TRUE(MyHelper::suchAsScalingImage(QImage(), 10, 10).isNull());
    EXPECT_TRUE(MyHelper::cutImageForSize(QImage(), 1, 1, "H").isNull());
}

TEST(MyHelperImage, TransparencyBecomesBlackInJpeg)
{
    QImage clear(20, 20, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QImage out = decode(MyHelper::suchAsScalingImage1(clear, 10, 10));
    ASSERT_EQ(out.size(), QSize(10, 10));
    // JPEG has no alpha channel. Flattening onto white would give 255 in each channel here, far
    // outside the tolerance of 8.
    EXPECT_TRUE(near(out.pixel(5, 5), qRgb(0, 0, 0), 8));
}

// The index counts 16-bit words, so word 1 reads bytes 2 and 3. Nothing checks the range here;
// callers assert the size of the data first.
quint16 word(const QByteArray &data, int index)
{
    return qFromLittleEndian<quint16>(data.constData() + 2 * index);
}

TEST(MyHelperImage, SixteenBitPackingOfKnownPixels)
{
    // In argb1555 bit 15 is alpha, followed by five bits per channel; rgb565 gives green six.
    // Channels are scaled with rounding: green 3 gives 3 * 63 / 255 = 0.74, so 1 in six bits, but
    // 3 * 31 / 255 = 0.36, so 0 in five. White at alpha 128 is premultiplied to 128, and 128 * 31
    // / 255 = 15.6 gives 16 per channel, hence 0xC210 with the alpha bit.
    struct Case { QRgb pixel; quint16 argb1555; quint16 rgb565; };
    const Case cases[] = {
        {qRgba(255, 0, 0, 255), 0xFC00, 0xF800},
        {qRgba(0, 255, 0, 255), 0x83E0, 0x07E0},
        {qRgba(0, 0, 255, 255), 0x801F, 0x001F},
        {qRgba(255, 255, 255, 255), 0xFFFF, 0xFFFF},
        {qRgba(0, 0, 0, 255), 0x8000, 0x0000},
        // Rounding, not truncation: 5 -> 1 and 253 -> 31 (truncation gives 0 and 30).
        {qRgba(5, 5, 5, 255), 0x8421, 0x0821},
        {qRgba(253, 253, 253, 255), 0xFFFF, 0xFFFF},
        {qRgba(4, 3, 4, 255), 0x8000, 0x0020},
        // Half-transparent white packs from its premultiplied value; alpha 128 sets bit 15.
        {qRgba(255, 255, 255, 128), 0xC210, 0x8410},
        {qRgba(255, 255, 255, 127), 0x3DEF, 0x7BEF},
        {qRgba(255, 255, 255, 0), 0x0000, 0x0000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixel);
        // Format_ARGB32 is not premultiplied, so the pixel reaches the packer with its colour and
        // alpha as written in the table.
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, c.pixel);
        const auto a = MyHelper::convetToAirlockData(image, "Format16bppRgb555");
        const auto b = MyHelper::convetToAirlockData(image, "Format16bppRgb565");
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->size(), 2);
        EXPECT_EQ(word(*a, 0), c.argb1555);
        EXPECT_EQ(word(*b, 0), c.rgb565);
    }
}

TEST(MyHelperImage, SixteenBitLayoutIsRowsTopDownLittleEndian)
{
    QImage red(2, 1, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    // The length is passed because the literal starts with a zero byte, at which a plain C string
    // would end. 0xFC00 is stored low byte first, as 00 FC.
    EXPECT_EQ(MyHelper::convetToAirlockData(red, "Format16bppRgb555"), QByteArray("\x00\xFC\x00\xFC", 4));
    // A format name that is not recognised falls back to the 565 packing.
    EXPECT_EQ(MyHelper::convetToAirlockData(red, "anything"), QByteArray("\x00\xF8\x00\xF8", 4));

    // Three pixels make a row of 6 bytes, so rows padded to 4 bytes would give 16 bytes in all
    // instead of 12. Each colour has its own place: green at (1, 1) must be word 1 * 3 + 1 = 4.
    QImage quad(3, 2, QImage::Format_RGB32);
    quad.fill(Qt::black);
    quad.setPixel(0, 0, qRgb(255, 0, 0));
    quad.setPixel(2, 0, qRgb(0, 0, 255));
    quad.setPixel(1, 1, qRgb(0, 255, 0));
    const auto data = MyHelper::convetToAirlockData(quad, "Format16bppRgb565");
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 12);
    const quint16 expected[] = {0xF800, 0x0000, 0x001F, 0x0000, 0x07E0, 0x0000};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(word(*data, i), expected[i]) << i;
}

TEST(MyHelperImage, CropTypes)
{
    // "H": a band across the width, starting at (W - h) / 2; "W": down the height.
    const QImage wide = MyHelper::cutImageForSize(banded(400, 100), 100, 100, "H");
    ASSERT_EQ(wide.size(), QSize(100, 100));
    // The cut starts at (400 - 100) / 2 = 150, just where the green square does. Samples one pixel
    // inside either edge turn red once the cut is off by two columns.
    EXPECT_TRUE(near(wide.pixel(1, 50), kCentre, 0));
    EXPECT_TRUE(near(wide.pixel(98, 50), kCentre, 0));
    const QImage tall = MyHelper::cutImageForSize(banded(100, 400), 100, 100, "W");
    ASSERT_EQ(tall.size(), QSize(100, 100));
    EXPECT_TRUE(near(tall.pixel(50, 1), kCentre, 0));
    EXPECT_TRUE(near(tall.pixel(50, 98), kCentre, 0));
    // The target size is met exactly, without keeping the proportions of the source.
    EXPECT_EQ(MyHelper::suchAsScalingImage(banded(40, 20), 10, 30).size(), QSize(10, 30));
}

// A JPEG whose EXIF orientation says "rotate 90 degrees clockwise to view".
QByteArray rotatedJpeg(const QImage &stored)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(stored.save(&buffer, "JPEG", 95));
    // A big-endian TIFF block: an 8-byte header pointing to offset 8, a directory with one entry
    // (tag 0x0112, orientation, a single short of value 6) and four zero bytes for no further
    // directory. Explicit lengths keep the embedded zero bytes.
    const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8) + QByteArray("\x00\x01", 2)
        + QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12) + QByteArray(4, '\0');
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The length field counts itself but not the marker: 6 + 26 bytes of payload give 34. It is
    // written high byte first.
    const quint16 length = quint16(payload.size() + 2);
    const QByteArray app1 = QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + payload;
    // The segment goes right behind the two-byte start marker; the rest of the JPEG follows
    // unchanged.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

TEST(MyHelperImage, DecodedPhotosAreUpright)
{
    QImage stored(40, 20, QImage::Format_RGB32);
    stored.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));
    const auto upright = MyHelper::imageFromData(rotatedJpeg(stored));
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(20, 40));
    // Turned clockwise, the left (red) half of the stored picture is now on top.
    EXPECT_TRUE(near(upright->pixel(10, 5), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(upright->pixel(10, 35), qRgb(0, 0, 255)));

    QTemporaryDir dir;
    QFile file(dir.path() + "/rotated.jpg");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rotatedJpeg(stored));
    // Closing flushes the data, which the calls below read back through the file name.
    file.close();
    EXPECT_EQ(MyHelper::imageFromFile(file.fileName())->size(), QSize(20, 40));
    // The upright picture is 20x40, so a long side of 100 gives 50x100. Had the orientation been
    // ignored, this would be 100x50.
    EXPECT_EQ(MyHelper::scalingImage(file.fileName(), 100)->size(), QSize(50, 100));
    EXPECT_EQ(MyHelper::getIOS7thumbnails(file.fileName(), 100)->size(), QSize(50, 100));
    EXPECT_EQ(MyHelper::getAlbumCoverImage(file.fileName(), 64)->size(), QSize(64, 64));
}

TEST(MyHelperImage, GarbageGivesNothing)
{
    QTemporaryDir dir;
    QFile garbage(dir.path() + "/garbage.jpg");
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // The content begins with the JPEG start marker, so a look at the first two bytes is not
    // enough to reject it; decoding has to fail.
    garbage.write("\xff\xd8 this is not really a JPEG");
    garbage.close();
    const QString missing = dir.path() + "/missing.png";
    for (const QString &path : {garbage.fileName(), missing}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(MyHelper::imageFromFile(path));
        EXPECT_FALSE(MyHelper::scalingImage(path, 100));
        EXPECT_FALSE(MyHelper::getAlbumCoverImage(path, 100));
    }
    EXPECT_FALSE(MyHelper::imageFromData(QByteArray("not an image")));
    EXPECT_FALSE(MyHelper::imageFromData(QByteArray()));
}

} // namespace
