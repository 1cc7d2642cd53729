/*
 * Puts small pictures made in memory through the import's picture handling: recognition by first
 * bytes, the offered extensions, and the form in which a picture is stored. The helpers build the
 * input: halves() paints a picture whose two sides can be told apart, written() encodes it, and
 * declaring() and bmpWithAlpha() make bytes that Qt's writer does not give. The cases sit in
 * tables, and SCOPED_TRACE adds a case's name to its failures. Expectations about HEIF follow what
 * the decoder reports at run time.
 */
#include "ImportPictureFormats.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using Format = PictureDecoder::Format;

// A failed write is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the caller then goes on with whatever bytes were written.
QByteArray written(const QImage &image, const char *format,
                   QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(turn);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// Left half one colour, right half another; with alpha, the left quarter see-through.
QImage halves(QSize size, QColor left, QColor right, bool seeThrough = false)
{
    QImage image(size, seeThrough ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // At a width of 60 with seeThrough, x 0 to 14 is transparent, 15 to 29 has the left colour and
    // 30 to 59 the right one.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, seeThrough && x < size.width() / 4 ? QColor(0, 0, 0, 0)
                                      : x < size.width() / 2              ? left
                                                                          : right);
    return image;
}

// JPEG is lossy, so each channel may be off by up to 39. The colours (200, 40, 40) and (40, 40,
// 200) are 160 apart in red and blue, so they cannot be mixed up. Alpha is not compared.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

// A little-endian TIFF with the width and height its first directory declares set to `side`.
QByteArray declaring(QByteArray tiff, quint32 side)
{
    const auto at16 = [&](qsizetype i) { return qFromLittleEndian<quint16>(tiff.constData() + i); };
    const qsizetype ifd = qFromLittleEndian<quint32>(tiff.constData() + 4);
    // A directory is a 16-bit entry count followed by 12-byte entries: tag at 0, type at 2, count
    // at 4, value at 8. Entry 0 thus starts at ifd + 2 and entry 1 at ifd + 14. Tags 256 and 257
    // are width and height.
    for (int i = 0; i < at16(ifd); ++i) {
        const qsizetype entry = ifd + 2 + 12 * i;
        if (at16(entry) != 256 && at16(entry) != 257)
            continue;
        // A SHORT takes the first two bytes of the four-byte value field, so `side` must then fit
        // in 16 bits; 60000 does.
        if (at16(entry + 2) == 3)   // SHORT
            qToLittleEndian<quint16>(quint16(side), tiff.data() + entry + 8);
        else
            qToLittleEndian<quint32>(side, tiff.data() + entry + 8);
    }
    return tiff;
}

// A 32-bit BMP with an alpha mask (a version 4 header), which Qt reads but does not write.
QByteArray bmpWithAlpha(const QImage &picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    // Rows of 32-bit pixels need no padding to four bytes; 60 x 40 gives 9600.
    const quint32 pixels = quint32(argb.width() * argb.height() * 4);
    QByteArray out(14 + 108, '\0');
    const auto put32 = [&out](int at, quint32 value) { qToLittleEndian<quint32>(value, out.data() + at); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, 14 + 108 + pixels);
    put32(10, 14 + 108);
    put32(14, 108);
    put32(18, quint32(argb.width()));
    put32(22, quint32(argb.height()));   // bottom-up rows
    qToLittleEndian<quint16>(1, out.data() + 26);
    qToLittleEndian<quint16>(32, out.data() + 28);
    put32(30, 3);   // bit fields
    put32(34, pixels);
    // Masks for red, green, blue and alpha. They match the 0xAARRGGBB value of pixel(), which the
    // loop stores in little-endian order as blue, green, red, alpha.
    put32(54, 0x00FF0000);
    put32(58, 0x0000FF00);
    put32(62, 0x000000FF);
    put32(66, 0xFF000000);
    for (int y = argb.height() - 1; y >= 0; --y)
        for (int x = 0; x < argb.width(); ++x) {
            char bytes[4];
            qToLittleEndian<quint32>(argb.pixel(x, y), bytes);
            out.append(bytes, 4);
        }
    return out;
}

// The length is passed because the text contains zero bytes; 24 is also the box size 0x18 it
// starts with. The literal is split after \x18 because the f of ftyp would otherwise count as
// another hex digit.
const QByteArray kHeif = QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) + QByteArray(64, '\0');

} // namespace

// The content decides, by its first bytes, never the name; only formats an import brings.
TEST(ImportPictureFormats, RecognisesTheOfferedFormatsByTheirFirstBytes)
{
    ASSERT_TRUE(PictureDecoder::reads(Format::Tiff)) << "the setup installs Qt's TIFF plug-in";
    const QImage picture = halves({24, 16}, Qt::red, Qt::blue);
    const struct {
        const char *name;
        QByteArray bytes;
        std::optional<Format> expected;
    } cases[] = {
        {"JPEG", written(picture, "jpeg"), Format::Jpeg},
        {"PNG", written(picture, "png"), Format::Png},
        {"GIF", QByteArray("GIF89a") + QByteArray(32, '\0'), Format::Gif},
        {"TIFF, Intel order", written(picture, "tiff"), Format::Tiff},
        {"TIFF, Motorola order", QByteArray("MM\0*\0\0\0\x08", 8) + QByteArray(32, '\0'), Format::Tiff},
        {"BMP", written(picture, "bmp"), Format::Bmp},
        {"HEIF, where Qt reads it", kHeif, PictureDecoder::reads(Format::Heif) ? std::optional(Format::Heif) : std::nullopt},
        {"WebP, which Qt reads and a phone's library does not take", written(picture, "webp"), std::nullopt},
        {"SVG", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), std::nullopt},
        {"PDF", QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"), std::nullopt},
        {"text", QByteArray("not a picture at all\n"), std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the head is passed, so recognition cannot lean on later bytes; left() returns
        // shorter samples whole.
        EXPECT_EQ(ImportPictureFormats::recognise(c.bytes.left(ImportPictureFormats::kHeadBytes)), c.expected);
    }
}

TEST(ImportPictureFormats, TheChooserOffersOnlyWhatTheDecoderReads)
{
    // The lists are compared in order, so the HEIF endings have to come between gif and tif.
    QStringList expected = {"jpg", "jpeg", "png", "gif"};
    if (PictureDecoder::reads(Format::Heif))
        expected << "heic" << "heif";
    expected << "tif" << "tiff" << "bmp";
    EXPECT_EQ(ImportPictureFormats::offeredExtensions(), expected);
    EXPECT_TRUE(ImportPictureFormats::hasOfferedExtension(QStringLiteral("/a/Scan.TIFF")));
    EXPECT_FALSE(ImportPictureFormats::hasOfferedExtension(QStringLiteral("/a/photo.webp")));
}

// What the device is given: the formats its library shows as they are, the others converted,
// upright, at their size, see-through pixels kept.
TEST(ImportPictureFormats, StoresWhatAPhoneShows)
{
    const QColor left(200, 40, 40), right(40, 40, 200);
    const QImage opaque = halves({60, 40}, left, right);
    const QImage seeThrough = halves({60, 40}, left, right, true);
    // Fixed bytes, because Qt reads GIF but does not write it.
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");
    const struct {
        const char *name;
        QByteArray bytes;
        bool asItIs;
        Format stored;
        QSize size;            // of the stored picture
        // For the turned TIFF the size shows that it was turned and this point shows which way:
        // clockwise puts the left half at y 0 to 29, counter-clockwise at y 30 to 59. The GIF
        // needs no point, as its check ends at the byte comparison.
        QPoint leftPoint;      // where the left half's colour is in the stored picture
        bool keepsSeeThrough;
    } cases[] = {
        {"JPEG", written(opaque, "jpeg"), true, Format::Jpeg, {60, 40}, {20, 20}, false},
        {"PNG with alpha", written(seeThrough, "png"), true, Format::Png, {60, 40}, {20, 20}, true},
        {"GIF", gif, true, Format::Gif, {1, 1}, {}, false},
        {"TIFF", written(opaque, "tiff"), false, Format::Jpeg, {60, 40}, {20, 20}, false},
        {"TIFF with alpha", written(seeThrough, "tiff"), false, Format::Png, {60, 40}, {20, 20}, true},
        // Turned a quarter clockwise when shown: the left half comes out on top.
        {"TIFF turned by its orientation", written(opaque, "tiff", QImageIOHandler::TransformationRotate90), false,
         Format::Jpeg, {40, 60}, {20, 20}, false},
        {"BMP", written(opaque, "bmp"), false, Format::Jpeg, {60, 40}, {20, 20}, false},
        {"BMP with alpha", bmpWithAlpha(seeThrough), false, Format::Png, {60, 40}, {20, 20}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        const std::optional<ImportPictureFormats::Stored> stored = ImportPictureFormats::storedForm(c.bytes, &why);
        // Ends the whole test on failure, because the lines below dereference the result.
        ASSERT_TRUE(stored) << why.toStdString();
        EXPECT_EQ(stored->format, c.stored);
        EXPECT_EQ(PictureDecoder::formatOf(stored->bytes), c.stored) << "the bytes are what the format says";
        if (c.asItIs) {
            EXPECT_EQ(stored->bytes, c.bytes);
            continue;
        }
        // Read as a phone reads it: no orientation but the picture's own.
        const QImage shown = QImage::fromData(stored->bytes);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), c.size);
        EXPECT_TRUE(near(shown.pixelColor(c.leftPoint), left)) << shown.pixelColor(c.leftPoint).name().toStdString();
        // Pixel (0, 0) lies in the transparent quarter of the see-through samples.
        EXPECT_EQ(shown.hasAlphaChannel() && shown.pixelColor(0, 0).alpha() == 0, c.keepsSeeThrough);
    }
}

TEST(ImportPictureFormats, WhatCannotBeStoredSaysWhy)
{
    const QByteArray tiff = written(halves({60, 40}, Qt::red, Qt::blue), "tiff");
    // The last case declares 3,600,000,000 pixels in a small file, as only the directory entries
    // are changed.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"text", QByteArray("not a picture at all\n")},
        {"a TIFF cut after its header", tiff.left(16)},
        // Past the decoder's pixel limit: refused before anything is decoded.
        {"a TIFF declaring 60000 x 60000 pixels", declaring(tiff, 60000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so that an earlier reason cannot stand in for a missing one.
        QString why;
        EXPECT_FALSE(ImportPictureFormats::storedForm(c.bytes, &why));
        EXPECT_FALSE(why.isEmpty());
    }
}
