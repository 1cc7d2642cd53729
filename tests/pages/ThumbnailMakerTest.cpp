/*
 * Checks how a single thumbnail is made: which file is chosen for a record, how its bytes become
 * an upright 140 x 140 square, and how damaged, oversized or foreign files end in a null image.
 * Small helpers build files whose headers declare far more than they hold, so that refusals can be
 * tested without large data. Several tests also measure the process's peak memory while decoding.
 * The decoder's memory budget and Qt's message handler are shared by the process, so tests that
 * change them put the old ones back.
 */
#include "CraftedPictures.h"

#include <MyHelper.h>
#include <PictureDecoder.h>
#include <ThumbnailMaker.h>

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include <zlib.h>

using namespace pagestest;

namespace {

// Four different paths, so the chosen path alone tells which field of the record it came from.
const QString kThumb = QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/5005.JPG");
const QString kAll = QStringLiteral("DCIM/100APPLE/IMG_0001.JPG");
const QString kCloud = QStringLiteral("PhotoData/CPL/storage/filecache/IMG_0001.JPG");
const QString kVideo = QStringLiteral("PhotoData/Metadata/DCIM/100APPLE/IMG_0001.THM");

// One row of the choice table: the files the device holds and the path that must be chosen, where
// an empty path means that no source is found.
struct PathCase
{
    const char *name;
    int kind;
    bool ios7;
    QStringList onDevice;
    QString expected;
};

// Builds one record per kind on first use and keeps it for the rest of the run, so the returned
// reference stays valid. Every path is set, which leaves the choice to the kind, the version and
// what the device holds.
const GRVPhotoEntity &record(int kind)
{
    static std::map<int, std::shared_ptr<GRVPhotoEntity>> records;
    auto &e = records[kind];
    if (!e) {
        e = std::make_shared<GRVPhotoEntity>();
        e->setPhotoKind(kind);
        e->setThumbPath(kThumb);
        e->setAllPath(kAll);
        e->setIcloudPath(kCloud);
        e->setVideoPath(kVideo);
    }
    return *e;
}

} // namespace

TEST(ThumbnailMakerTest, ChoosesTheSourceByKindAndVersion)
{
    // Note the two videos without a poster on the device: on 7 and later the poster's path is
    // still chosen, on 6 nothing is. A photo's paths must be found on the device in both versions.
    const std::vector<PathCase> cases = {
        {"photo 7+: thumbnail first", 0, true, {kThumb, kAll, kCloud}, kThumb},
        {"photo 7+: no thumbnail, original on the device", 0, true, {kAll}, kAll},
        {"photo 7+: only the cloud copy", 0, true, {kCloud}, kCloud},
        {"photo 7+: nothing", 0, true, {}, QString()},
        {"photo 6: the original only", 0, false, {kThumb, kAll}, kAll},
        {"photo 6: no original", 0, false, {kThumb}, QString()},
        {"video 7+: thumbnail first", 1, true, {kThumb, kVideo}, kThumb},
        {"video 7+: poster taken on trust", 1, true, {}, kVideo},
        {"video 6: poster when present", 1, false, {kVideo}, kVideo},
        {"video 6: no poster", 1, false, {kThumb}, QString()},
        {"other kind", 2, true, {kThumb, kAll, kVideo}, QString()},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto files = std::make_shared<FakeDeviceFiles>();
        // Only the presence of a file matters to the choice, so any content will do.
        for (const QString &p : c.onDevice)
            files->files.insert(p, "x");
        const ThumbnailContext context{files, c.ios7, false};
        const ThumbnailMaker::Source s = ThumbnailMaker::chooseSource(record(c.kind), context);
        EXPECT_EQ(s.path, c.expected);
        EXPECT_EQ(s.origin, c.expected.isEmpty() ? ThumbnailMaker::Origin::None : ThumbnailMaker::Origin::Device);
    }
}

// A device path is never looked up on the host: a host file at the same relative path as the
// device original must not be taken for it.
TEST(ThumbnailMakerTest, DevicePathNeverReadFromTheHost)
{
    QTemporaryDir dir;
    const QString cwd = QDir::currentPath();
    // The original's path is relative, so from inside this folder it names the real host file
    // written below.
    QDir::setCurrent(dir.path());
    QDir().mkpath(QStringLiteral("DCIM/100APPLE"));
    QFile host(kAll);
    ASSERT_TRUE(host.open(QIODevice::WriteOnly));
    host.write(smallPicture());
    host.close();
    auto files = std::make_shared<FakeDeviceFiles>();   // the device has nothing
    const ThumbnailMaker::Source s = ThumbnailMaker::chooseSource(record(0), ThumbnailContext{files, true, false});
    // The choice has been made by now; the old directory comes back before the temporary folder is
    // removed.
    QDir::setCurrent(cwd);
    EXPECT_EQ(s.origin, ThumbnailMaker::Origin::None);
}

TEST(ThumbnailMakerTest, ImportRecordsAreHostFilesOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chosen.jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(smallPicture(Qt::red));
    f.close();
    GRVPhotoEntity e;
    e.setAllPath(path);
    auto files = std::make_shared<FakeDeviceFiles>();
    const ThumbnailContext context{files, true, true};
    const QImage image = ThumbnailMaker::makeThumbnail(e, context);
    EXPECT_EQ(image.size(), QSize(140, 140));
    // Not even a question whether a file exists may go to the device for an imported record.
    EXPECT_EQ(files->calls(), 0);
}

TEST(ThumbnailMakerTest, CutsTheCentredSquareOfALargePicture)
{
    // The centred square starts at (4000 - 3000) / 2 = 500 and keeps x from 500 to 3499, far from
    // the bands at either edge.
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(Qt::blue);
    // Red bands left and right fall outside the centred square.
    for (int y = 0; y < 3000; ++y)
        for (int x : {0, 1, 2, 3997, 3998, 3999})
            big.setPixel(x, y, qRgb(255, 0, 0));
    const QImage t = ThumbnailMaker::squareThumbnail(jpeg(big), {});
    ASSERT_EQ(t.size(), QSize(140, 140));
    // Limits instead of exact colours, because JPEG compression and scaling shift the values a
    // little.
    EXPECT_LT(qRed(t.pixel(0, 70)), 60);
    EXPECT_GT(qBlue(t.pixel(0, 70)), 190);
}

TEST(ThumbnailMakerTest, AppliesTheExifOrientation)
{
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            wide.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // The JPEG writer stores this as an Exif orientation and leaves the pixels as they are, so the
    // reader has to do the turning.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(wide));
    // Turned upright the red half is on top: the square's top right corner is red.
    const QImage t = ThumbnailMaker::squareThumbnail(bytes, {});
    ASSERT_FALSE(t.isNull());
    // Upright, the picture is 100 x 200 with red in rows 0 to 99. The square keeps rows 50 to 149,
    // so its upper half is red. Without the turn it would keep columns 50 to 149, and x = 130 of
    // the thumbnail would be blue.
    EXPECT_GT(qRed(t.pixel(130, 10)), 190);
    EXPECT_LT(qBlue(t.pixel(130, 10)), 60);
}

TEST(ThumbnailMakerTest, UntrustedPicturesGiveNothing)
{
    ThumbnailLimits limits;
    limits.maxFileBytes = 200 * 1024;
    limits.maxDecodeBytes = 4 * 1024 * 1024;
    QImage huge(1200, 1000, QImage::Format_RGB32);   // 4.8 MB decoded
    // One flat colour compresses to a small file, so the PNG stays below the file cap and it is
    // the decode limit that refuses it.
    huge.fill(Qt::green);
    // A PNG decodes at full size (a JPEG would decode scaled, within the limit).
    QByteArray hugePng;
    QBuffer pngBuffer(&hugePng);
    pngBuffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(huge.save(&pngBuffer, "PNG"));
    // At 300 KiB this is above the 200 KiB file cap set for this test.
    QByteArray noise(300 * 1024, 'x');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) & 0xff);
    const QByteArray good = smallPicture();
    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"not a picture", QByteArray("GIF? no, just text")},
        {"truncated", good.left(good.size() / 3)},
        {"corrupt header", QByteArray("\xff\xd8\xff\xe0garbage", 12) + good.mid(40)},
        {"above the decode limit", hugePng},
        {"above the file cap", QByteArray("\xff\xd8", 2) + noise},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto files = std::make_shared<FakeDeviceFiles>();
        files->files.insert(kThumb, c.data);
        const QImage t = ThumbnailMaker::makeThumbnail(record(0), ThumbnailContext{files, true, false}, limits);
        EXPECT_TRUE(t.isNull() || t.size() == QSize(140, 140));
        if (QByteArray(c.name) != "truncated") {   // a truncated JPEG may still decode its top rows
            EXPECT_TRUE(t.isNull());
        }
    }
}

// --- crafted pictures

namespace {

QByteArray gzip(const QByteArray &data)
{
    // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest possible result, so one deflate call with Z_FINISH can write
    // everything and no loop is needed.
    QByteArray out(int(deflateBound(&z, uLong(data.size())) + 32), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer to the bytes really written; the count lives in the stream, so it is read
    // before deflateEnd.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// A well-formed picture, so its refusal in the cases below comes from its format and not from
// damage.
QByteArray svg()
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
           "<rect width=\"100\" height=\"100\" fill=\"red\"/></svg>";
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(value, out.data());
    return out;
}

// The length counts the body alone, while the checksum covers the type and the body. An empty IEND
// therefore has length 0 but still a checksum over its four letters.
QByteArray pngChunk(const char *type, const QByteArray &body)
{
    const QByteArray typed = QByteArray(type) + body;
    return bigEndian32(quint32(body.size())) + typed
        + bigEndian32(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
}

// A PNG header declaring side x side RGBA pixels, with a little picture data after it.
QByteArray pngDeclaring(quint32 side)
{
    const QByteArray header = bigEndian32(side) + bigEndian32(side) + QByteArray("\x08\x06\x00\x00\x00", 5);
    // qCompress puts a four-byte length before the zlib stream, and mid(4) removes it because IDAT
    // holds the bare stream. The 4096 bytes inside do not fill even one row at a side of 60000,
    // which takes 240001.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
        + pngChunk("IDAT", qCompress(QByteArray(4096, '\0')).mid(4)) + pngChunk("IEND", {});
}

// A GIF declaring a side x side screen and picture.
QByteArray gifDeclaring(quint16 side)
{
    QByteArray out("GIF89a");
    // GIF stores its sizes low byte first: 60000 is 0xEA60 and becomes 60 EA. Sixteen bits limit a
    // side to 65535.
    const auto le16 = [&out](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    le16(side);
    le16(side);
    out.append("\x00\x00\x00", 3);
    out.append(char(0x2C));
    le16(0);
    le16(0);
    le16(side);
    le16(side);
    out.append(char(0)).append(char(2)).append("\x02\x4c\x01\x00", 4).append(char(0x3B));
    return out;
}

QByteArray progressiveJpeg(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    for (int y = 0; y < side; y += 64)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb(x & 0xff, 0, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Each progressive scan adds detail to the whole picture, so the decoder has to hold the
    // coefficients of all of it, even for a small result.
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

// 4096 x 4096: its decode takes blocks of memory the allocator returns once freed, so the
// process's peak shows what decodes at once take.
const QByteArray &largeProgressiveJpeg()
{
    // Encoded once and kept, because more than one test uses it and encoding this many pixels is
    // slow.
    static const QByteArray bytes = progressiveJpeg(4096);
    return bytes;
}

// The pixels vary from one to the next, so the file is mostly picture data and a cut at half its
// length falls inside that data.
QByteArray noisyPng(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 13) & 0xff, (x * y) & 0xff, (x ^ y) & 0xff));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Crafted
{
    const char *name;
    QByteArray data;
    bool decodes;          // into a thumbnail; else the placeholder
    qint64 peakMiB;        // most one decode may take
};

const std::vector<Crafted> &craftedPictures()
{
    // Built on the first call, before a peak is measured, so the memory for making the pictures
    // does not count towards their decoding.
    static const std::vector<Crafted> cases = [] {
        const QByteArray png = noisyPng(1000);
        // Only 16 x 16 pixels, though the cases below make it declare up to 20000 x 20000. A
        // decoder that believed the header would set aside 20000 x 20000 x 3 x 2 bytes, about 2.4
        // GB, for a tiny file.
        const QByteArray tinyMultiScan = multiScanJpeg(twoColours({16, 16}));
        return std::vector<Crafted>{
            // libjpeg keeps every coefficient of a picture whose channels come in several
            // scans (24 MiB at 2048 x 2048), whatever the output size; 8000 x 8000 takes 366 MiB.
            {"baseline JPEG in three scans of 2048 x 2048", multiScanJpeg(twoColours({2048, 2048})), true, 40},
            {"baseline JPEG in three scans declaring 8000 x 8000", jpegDeclaring(tinyMultiScan, {8000, 8000}), false, 16},
            {"JPEG whose one scan holds one channel of three, declaring 8000 x 8000",
             jpegDeclaring(multiScanJpeg(twoColours({16, 16}), 1), {8000, 8000}), false, 16},
            {"baseline JPEG in three scans declaring 20000 x 20000", jpegDeclaring(tinyMultiScan, {20000, 20000}), false, 16},
            {"JPEG in one scan declaring 60000 x 60000", jpegDeclaring(smallPicture(), {60000, 60000}), false, 16},
            {"SVG saved as IMG_0001.JPG", svg(), false, 16},
            {"compressed SVG saved as IMG_0001.JPG", gzip(svg()), false, 16},
            {"progressive JPEG of 4096 x 4096", largeProgressiveJpeg(), true, 96},
            {"PNG declaring 60000 x 60000", pngDeclaring(60000), false, 16},
            {"GIF declaring 60000 x 60000", gifDeclaring(60000), false, 16},
            {"truncated PNG", png.left(png.size() / 2), false, 16},
            {"JPEG cut inside its headers", smallPicture().left(100), false, 16},
        };
    }();
    return cases;
}

} // namespace

// Whatever a file says it is, only photo formats decode, and a decode takes no more memory
// than its picture needs.
TEST(ThumbnailMakerTest, CraftedPicturesGiveThePlaceholderWithinBoundedMemory)
{
    for (const Crafted &c : craftedPictures()) {
        SCOPED_TRACE(c.name);
        QImage thumbnail;
        const qint64 peak = peakMiBDuring([&] { thumbnail = ThumbnailMaker::squareThumbnail(c.data, {}); });
        EXPECT_EQ(thumbnail.isNull(), !c.decodes);
        if (c.decodes) {
            EXPECT_EQ(thumbnail.size(), QSize(140, 140));
        }
        if (kMemoryIsMeasurable) {
            EXPECT_LE(peak, c.peakMiB);
        }
        // The same file through the general decoding helper.
        std::optional<QImage> full;
        const qint64 fullPeak = peakMiBDuring([&] { full = MyHelper::imageFromData(c.data); });
        EXPECT_EQ(full.has_value(), c.decodes);
        if (kMemoryIsMeasurable) {
            // The helper is given no target size, so a picture that decodes is held to the
            // decoder's default limit and not to the thumbnail's figure. A refused one must stay
            // within the same figure either way.
            EXPECT_LE(fullPeak, c.decodes ? qint64(PictureDecoder::kDefaultMaxBytes >> 20) : c.peakMiB);
        }
    }
}

// Thumbnails made at once take turns for memory: with room for one decode at a time, four at
// once peak at about what one takes.
TEST(ThumbnailMakerTest, DecodesAtOnceShareOneMemoryBudget)
{
    if (!kMemoryIsMeasurable)
        GTEST_SKIP() << "memory is not measurable under the address sanitizer";
    // Fetched before the measurement: the first call may have to encode the picture, and its 4096
    // x 4096 pixels of 4 bytes alone take 64 MiB.
    const QByteArray &picture = largeProgressiveJpeg();
    const qint64 budget = PictureDecoder::budgetBytes();
    // The budget is exactly the cost of one decode to 140 pixels, so a second one has to wait
    // until the first gives its share back.
    PictureDecoder::setBudgetBytes(*PictureDecoder::decodeCost(picture, {140}));
    std::vector<QImage> thumbnails(4);
    const qint64 peak = peakMiBDuring([&] {
        std::vector<std::thread> threads;
        // Each thread writes to its own element, and the vector does not change size, so the
        // references hold until the joins below.
        for (QImage &t : thumbnails)
            threads.emplace_back([&t, &picture] { t = ThumbnailMaker::squareThumbnail(picture, {}); });
        for (std::thread &t : threads)
            t.join();
    });
    PictureDecoder::setBudgetBytes(budget);
    for (const QImage &t : thumbnails)
        EXPECT_EQ(t.size(), QSize(140, 140));
    // Four decodes side by side would come to about four times the cost; the limit of twice leaves
    // room for what surrounds a single decode.
    EXPECT_LE(peak, 2 * (*PictureDecoder::decodeCost(picture, {140}) >> 20));
}

// The channels of a picture in scans of their own all come through.
TEST(ThumbnailMakerTest, AJpegInThreeScansDecodesInColour)
{
    const QImage t = ThumbnailMaker::squareThumbnail(multiScanJpeg(twoColours({600, 400})), {});
    ASSERT_EQ(t.size(), QSize(140, 140));
    // The two points lie near the left and right edges, away from the middle where the colours
    // meet. A picture made from one channel alone would be grey and could not pass both pairs of
    // checks.
    EXPECT_GT(qRed(t.pixel(5, 70)), 200);
    EXPECT_LT(qBlue(t.pixel(5, 70)), 60);
    EXPECT_GT(qBlue(t.pixel(134, 70)), 200);
    EXPECT_LT(qRed(t.pixel(134, 70)), 60);
}

namespace {

// A global, because Qt takes the message handler as a plain function pointer, which cannot capture
// a local list.
QStringList g_messages;

// Puts the logging category before the text, so that the test can check both in one string.
void keepMessage(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    g_messages << QString::fromLatin1(context.category) + QLatin1String(": ") + text;
}

}   // namespace

// A picture declaring far more pixels than a device camera makes is refused before any decoding,
// whatever its format, with one line in the log.
TEST(ThumbnailMakerTest, PicturesDeclaringFarMorePixelsThanACameraMakesAreRefusedAtOnce)
{
    const QImage pixel = twoColours({16, 16});
    // The sizes come to 3600, 256 and 400 megapixels. The 64000 x 4000 case has one ordinary side,
    // so looking at the shorter side would not catch it.
    const struct
    {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"JPEG in one scan, 60000 x 60000", jpegDeclaring(jpeg(pixel), {60000, 60000})},
        {"JPEG in one scan, 64000 x 4000", jpegDeclaring(jpeg(pixel), {64000, 4000})},
        {"JPEG in three scans, 20000 x 20000", jpegDeclaring(multiScanJpeg(pixel), {20000, 20000})},
        {"PNG, 60000 x 60000", pngDeclaring(60000)},
        {"GIF, 60000 x 60000", gifDeclaring(60000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The declared size must be readable; otherwise a null thumbnail could come from a broken
        // header instead of the size check.
        ASSERT_GT(PictureDecoder::declaredSize(c.data).width(), 0);
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
        const QImage t = ThumbnailMaker::squareThumbnail(c.data, {});
        // The old handler is back before the checks, so an ASSERT that ends the test early does
        // not leave this one installed.
        qInstallMessageHandler(previous);
        EXPECT_TRUE(t.isNull());
        // Exactly one message also means that the decoder added no complaint of its own.
        ASSERT_EQ(g_messages.size(), 1) << g_messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(g_messages.first().startsWith(QLatin1String("corvo.software: ")));
        EXPECT_TRUE(g_messages.first().contains(QLatin1String("megapixels"))) << g_messages.first().toStdString();
    }
}
