#include "PagesTestSupport.h"

#include <ThumbnailMaker.h>

#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace pagestest;

namespace {

const QString kThumb = QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG/5005.JPG");
const QString kAll = QStringLiteral("DCIM/100APPLE/IMG_0001.JPG");
const QString kCloud = QStringLiteral("PhotoData/CPL/storage/filecache/IMG_0001.JPG");
const QString kVideo = QStringLiteral("PhotoData/Metadata/DCIM/100APPLE/IMG_0001.THM");

struct PathCase
{
    const char *name;
    int kind;
    bool ios7;
    QStringList onDevice;
    QString expected;
};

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
    QDir::setCurrent(dir.path());
    QDir().mkpath(QStringLiteral("DCIM/100APPLE"));
    QFile host(kAll);
    ASSERT_TRUE(host.open(QIODevice::WriteOnly));
    host.write(smallPicture());
    host.close();
    auto files = std::make_shared<FakeDeviceFiles>();   // the device has nothing
    const ThumbnailMaker::Source s = ThumbnailMaker::chooseSource(record(0), ThumbnailContext{files, true, false});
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
    EXPECT_EQ(files->calls(), 0);
}

TEST(ThumbnailMakerTest, CutsTheCentredSquareOfALargePicture)
{
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(Qt::blue);
    // Red bands left and right fall outside the centred square.
    for (int y = 0; y < 3000; ++y)
        for (int x : {0, 1, 2, 3997, 3998, 3999})
            big.setPixel(x, y, qRgb(255, 0, 0));
    const QImage t = ThumbnailMaker::squareThumbnail(jpeg(big), {});
    ASSERT_EQ(t.size(), QSize(140, 140));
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
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(wide));
    // Turned upright the red half is on top: the square's top right corner is red.
    const QImage t = ThumbnailMaker::squareThumbnail(bytes, {});
    ASSERT_FALSE(t.isNull());
    EXPECT_GT(qRed(t.pixel(130, 10)), 190);
    EXPECT_LT(qBlue(t.pixel(130, 10)), 60);
}

TEST(ThumbnailMakerTest, UntrustedPicturesGiveNothing)
{
    ThumbnailLimits limits;
    limits.maxFileBytes = 200 * 1024;
    limits.maxDecodeBytes = 4 * 1024 * 1024;
    QImage huge(1200, 1000, QImage::Format_RGB32);   // 4.8 MB decoded
    huge.fill(Qt::green);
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
        {"above the decode limit", jpeg(huge, 20)},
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
