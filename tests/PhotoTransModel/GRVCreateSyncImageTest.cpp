/*
 * Builds device picture files with GRVCreateSyncImage and reads them back byte by byte. A file is
 * the picture's own bytes, then the parts made for the device, then a trailer whose entries give
 * the kind, offset and length of each part. parse() finds the trailer by counting back from the
 * end of the file, so it must be told the trailer size expected for the device. The thumbnail
 * tests bypass the file, call the static makers with encoded images and check 16-bit pixels. The
 * last test feeds missing, malformed and damaged input and expects no file.
 */
#include "GRVCreateSyncImage.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// The sixteen bytes all differ, so a swapped or shifted byte in the trailer changes the
// comparison.
const QString kUUID = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

// PNG is the default because it is lossless: the pixel tests compare exact colours, which JPG
// would alter. JPG is used only where the picture's bytes are carried along unread by the test.
QByteArray encode(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solid(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Trailer numbers are big-endian. Nothing checks the range here, so offset + 4 must not exceed the
// file size.
quint32 wordAt(const QByteArray &file, qint64 offset)
{
    return qFromBigEndian<quint32>(file.constData() + offset);
}

// Thumbnail pixels are little-endian, unlike the trailer. Rows have no padding, so width must be
// the stored width: 168, not 167, for the image of createThumb167_167Image.
quint16 pixel(const QByteArray &thumb, int width, int x, int y)
{
    return qFromLittleEndian<quint16>(thumb.constData() + 2 * (y * width + x));
}

// The trailer read back: (kind, offset, length) triples after the first, then the rest.
struct Parsed {
    // form and pictureSize come from the first trailer entry, at its bytes 0 and 8. trailerOffset
    // and length come from the fixed tail.
    quint32 form = 0, pictureSize = 0, trailerOffset = 0, length = 0;
    QList<std::array<quint32, 3>> parts;
    QByteArray uuid;
};

Parsed parse(const QByteArray &file, int trailerSize)
{
    Parsed p;
    const qint64 t = file.size() - trailerSize;
    // The fixed tail takes 52 bytes and each entry 12, so a trailer of 124 bytes has (124 - 52) /
    // 12 = 6 entries and one of 88 bytes has 3. The first entry describes the picture, which
    // leaves 5 or 2 for parts.
    const int entries = (trailerSize - 52) / 12;
    p.form = wordAt(file, t);
    p.pictureSize = wordAt(file, t + 8);
    for (int i = 1; i < entries; ++i)
        p.parts.append({wordAt(file, t + 12 * i), wordAt(file, t + 12 * i + 4), wordAt(file, t + 12 * i + 8)});
    // The tail repeats facts that must agree with the entries: their number at + 12 and their size
    // of 12 at + 16. The 16 UUID bytes start at + 24, and the four letters at + 48 end the file.
    const qint64 tail = t + 12 * entries;
    EXPECT_EQ(wordAt(file, tail), 0u);
    EXPECT_EQ(wordAt(file, tail + 4), 32u);
    EXPECT_EQ(wordAt(file, tail + 8), 0u);
    EXPECT_EQ(wordAt(file, tail + 12), quint32(entries));
    EXPECT_EQ(wordAt(file, tail + 16), 12u);
    p.trailerOffset = wordAt(file, tail + 20);
    p.uuid = file.mid(tail + 24, 16);
    p.length = wordAt(file, tail + 40);
    EXPECT_EQ(wordAt(file, tail + 44), 2u);
    EXPECT_EQ(file.right(4), QByteArray("imth"));
    return p;
}

} // namespace

TEST(GRVCreateSyncImage, FileLayoutByDeviceForm)
{
    struct Case {
        const char *version;
        int family;
        quint32 form;
        int trailerSize;
        QList<std::array<quint32, 2>> parts;   // kind, length
        // Counts the bytes really present between picture and trailer. For 8.3 the entries declare
        // 56448 + 2048 = 58496 bytes, but only 56448 are there.
        qint64 bytesAfterPicture;
    };
    // The layout depends on version and family together. 6.1 with family 1003 gives the short
    // trailer with form 4036, while 4.3 with the same family gives the same layout as 7.1.2 with
    // family 1.
    const Case cases[] = {
        {"7.1.2", 1, 4035, 124, {{3041, 12324}, {3141, 50560}, {4040, 56448}, {4031, 28800}, {4032, 2048}}, 150180},
        {"8.3", 1, 4035, 124, {{3041, 0}, {3141, 0}, {4040, 56448}, {4031, 0}, {4032, 2048}}, 56448},
        {"9.3", 2, 4035, 124, {{3041, 0}, {3141, 0}, {4040, 56448}, {4031, 0}, {4032, 2048}}, 56448},
        {"6.1", 1003, 4036, 88, {{3041, 12480}, {4031, 28800}}, 12480 + 28800},
        {"4.3", 1003, 4035, 124, {{3041, 12324}, {3141, 50560}, {4040, 56448}, {4031, 28800}, {4032, 2048}}, 150180},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("pic.jpg");
    const QByteArray picture = encode(solid(400, 300, Qt::red), "JPG");
    {
        // The inner block closes the file, which puts its bytes on disk before the maker opens the
        // path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(picture);
    }
    GRVSyncPhotoData record;
    record.photoName = path;
    record.photoUUID = kUUID;
    record.photoFileSize = 1;   // a stale size: the trailer must use the bytes actually placed
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        GRVCreateSyncImage maker(c.version, c.family);
        const std::optional<QByteArray> file = maker.createImageDataByTract(record, false);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->size(), picture.size() + c.bytesAfterPicture + c.trailerSize);
        EXPECT_TRUE(file->startsWith(picture));
        const Parsed p = parse(*file, c.trailerSize);
        EXPECT_EQ(p.form, c.form);
        EXPECT_EQ(p.pictureSize, quint32(picture.size()));
        EXPECT_EQ(p.length, quint32(file->size()));
        EXPECT_EQ(p.trailerOffset, quint32(file->size() - c.trailerSize));
        EXPECT_EQ(p.uuid.toHex().toUpper(), QString(kUUID).remove('-').toLatin1());
        EXPECT_TRUE(p.uuid.startsWith(QByteArray::fromHex("0A1B2C3D")));
        ASSERT_EQ(p.parts.size(), c.parts.size());
        // Parts follow the picture without gaps, and one of length 0 does not move the offset. For
        // 8.3 the first three entries all point at the picture's end, and the last two at 56448
        // bytes past it, which is also where the trailer starts.
        quint32 offset = quint32(picture.size());
        for (int i = 0; i < p.parts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(p.parts[i][0], c.parts[i][0]);
            EXPECT_EQ(p.parts[i][1], offset);
            EXPECT_EQ(p.parts[i][2], c.parts[i][1]);
            // The fixed last length is declared whether or not those bytes are present.
            if (i + 1 < p.parts.size())
                offset += p.parts[i][2];
        }
        EXPECT_EQ(maker.fileTatolSize(), file->size());
    }
}

TEST(GRVCreateSyncImage, ThumbnailsComeFromTheCentredSquare)
{
    // 400 x 300: blue bands of 50 px at both sides, red in the middle 300 x 300 square.
    QImage banded = solid(400, 300, Qt::blue);
    // The 50 px bands tell the wrong methods apart. Stretching the whole picture would turn the
    // left band into 50 * 120 / 400 = 15 blue columns, and a square cut from the left edge would
    // also start blue, so x = 2 would fail in both cases.
    QPainter(&banded).fillRect(50, 0, 300, 300, Qt::red);
    const std::optional<QByteArray> t = GRVCreateSyncImage::createThumb120_120Image(encode(banded));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->size(), 120 * 120 * 2);
    for (const auto &[x, y] : {std::pair{2, 60}, {60, 60}, {117, 60}, {60, 2}, {60, 117}})
        EXPECT_EQ(pixel(*t, 120, x, y), 0xFC00) << x << "," << y;   // opaque red in ARGB1555

    // 50 x 40 is below the limits: stretched, never cropped, so a thin green band on the left survives.
    QImage small = solid(50, 40, Qt::blue);
    // Stretched to 120 columns, the 5 px band covers 5 * 120 / 50 = 12 of them, so x = 3 is green.
    // A centred 40 x 40 crop would start at x = 5 and lose the band entirely.
    QPainter(&small).fillRect(0, 0, 5, 40, Qt::green);
    const std::optional<QByteArray> s = GRVCreateSyncImage::createThumb120_120Image(encode(small));
    ASSERT_TRUE(s);
    EXPECT_EQ(pixel(*s, 120, 3, 60), 0x83E0);   // opaque green
    EXPECT_EQ(pixel(*s, 120, 100, 60), 0x801F); // opaque blue
}

TEST(GRVCreateSyncImage, FillOptionLeavesWhiteMarginsAndEveryPixelIsOpaque)
{
    const std::optional<QByteArray> t = GRVCreateSyncImage::createThumb167_167Image(encode(solid(500, 500, Qt::red)));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->size(), 168 * 168 * 2);
    // The top bit of a 1-5-5-5 pixel is its alpha. The margins are checked too, since they are
    // painted rather than taken from the picture.
    for (int i = 0; i < 168 * 168; ++i)
        ASSERT_TRUE(qFromLittleEndian<quint16>(t->constData() + 2 * i) & 0x8000) << i;
    EXPECT_EQ(pixel(*t, 168, 80, 80), 0xFC00);
    EXPECT_EQ(pixel(*t, 168, 165, 80), 0xFFFF);   // right margin of 9 columns
    EXPECT_EQ(pixel(*t, 168, 80, 164), 0xFFFF);   // bottom margin of 8 rows
}

TEST(GRVCreateSyncImage, UnusableInputGivesNoFile)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("note.jpg");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    GRVCreateSyncImage maker("9.3", 1);
    GRVSyncPhotoData record;
    record.photoUUID = kUUID;
    record.photoName = dir.filePath("missing.jpg");
    EXPECT_FALSE(maker.createImageData(record));
    record.photoName = text;
    record.photoUUID = "not-a-uuid";
    EXPECT_FALSE(maker.createImageData(record));
    // No picture, or one of which no thumbnails can be made, does not travel: the device would
    // keep a file its library cannot show.
    record.photoUUID = kUUID;
    EXPECT_FALSE(maker.createImageData(record));
    EXPECT_FALSE(maker.failureReason().isEmpty());
    const QString damaged = dir.filePath("damaged.png");
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Sixty bytes hold the PNG signature (8) and the header chunk (25), so the file still
        // looks like a 400 x 300 PNG, but its pixel data breaks off. The failure must therefore
        // come from making the thumbnails, as the reason text confirms.
        f.write(encode(solid(400, 300, Qt::red)).left(60));
    }
    record.photoName = damaged;
    EXPECT_FALSE(maker.createImageData(record));
    EXPECT_TRUE(maker.failureReason().contains(QLatin1String("thumbnails"))) << maker.failureReason().toStdString();
}
