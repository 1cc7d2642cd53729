// Whole-file reads and thumbnails over the simulated device's file service.
#include "../device/MediaDirectoryFixture.h"
#include "PagesTestSupport.h"

#include <GRVAMFileSystem.h>
#include <GRVFileSystemAccess.h>
#include <ThumbnailMaker.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace pagestest;

namespace {

class DeviceThumbnailReadTest : public MediaDirectoryFixture
{
protected:
    void SetUp() override
    {
        MediaDirectoryFixture::SetUp();
        if (HasFatalFailure())
            return;
        media->setNotificationCenter(&center);
        fileSystem = std::make_shared<GRVAMFileSystem>(std::move(media), nullptr, nullptr);
        files = std::make_shared<GRVFileSystemAccess>(fileSystem);
    }
    void TearDown() override
    {
        files.reset();
        fileSystem.reset();
        MediaDirectoryFixture::TearDown();
    }
    void put(const QString &devicePath, const QByteArray &bytes)
    {
        const QString local = dev->mediaPath() + QLatin1Char('/') + devicePath;
        QDir().mkpath(QFileInfo(local).path());
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    std::shared_ptr<GRVAMFileSystem> fileSystem;
    std::shared_ptr<GRVFileSystemAccess> files;
};

} // namespace

TEST_F(DeviceThumbnailReadTest, ReadsWholeFilesAndRefusesTheRest)
{
    QByteArray big(700 * 1024, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 31);
    put(QStringLiteral("DCIM/100APPLE/BIG.JPG"), big);
    put(QStringLiteral("DCIM/100APPLE/EMPTY.JPG"), {});
    EXPECT_EQ(files->readWholeFile(QStringLiteral("DCIM/100APPLE/BIG.JPG"), 1 << 20), big);
    EXPECT_EQ(files->readWholeFile(QStringLiteral("DCIM/100APPLE/EMPTY.JPG"), 1 << 20), QByteArray());
    EXPECT_FALSE(files->readWholeFile(QStringLiteral("DCIM/100APPLE/BIG.JPG"), 512 * 1024));
    EXPECT_FALSE(files->readWholeFile(QStringLiteral("DCIM/100APPLE/MISSING.JPG"), 1 << 20));
    dev->controls().failReadAfter(300 * 1024, QStringLiteral("/DCIM/100APPLE/BIG.JPG"));
    EXPECT_FALSE(files->readWholeFile(QStringLiteral("DCIM/100APPLE/BIG.JPG"), 1 << 20));   // never half a file
}

// The model looks up each record's thumbnail folder on the shared connection before its cell can
// paint: the names alone answer that, one request per folder whatever it holds.
TEST_F(DeviceThumbnailReadTest, ThumbnailFolderListingIsOneRequest)
{
    const QString folder = QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0001.JPG");
    put(folder + QStringLiteral("/5005.JPG"), "a");
    put(folder + QStringLiteral("/5003.JPG"), "b");
    put(QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0002.JPG"), "a file where a folder belongs");
    sim().requestLog().setEnabled(true);
    QStringList names = files->itemsInFolder(folder);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("5003.JPG"), QStringLiteral("5005.JPG")}));
    EXPECT_EQ(sim().requestLog().lines().filter(QStringLiteral("READ_DIR")).size(), 1);
    EXPECT_TRUE(sim().requestLog().lines().filter(QStringLiteral("FILE_INFO")).isEmpty());
    EXPECT_TRUE(files->itemsInFolder(QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0003.JPG")).isEmpty());
    EXPECT_TRUE(files->itemsInFolder(QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/IMG_0002.JPG")).isEmpty());
}

TEST_F(DeviceThumbnailReadTest, ThumbnailFromTheDevicesRendition)
{
    const GRVPhotoEntityPtr photo = makeRecord(1);
    put(photo->thumbPath(), smallPicture(Qt::red));
    const QImage image = ThumbnailMaker::makeThumbnail(*photo, ThumbnailContext{files, true, false});
    ASSERT_EQ(image.size(), QSize(140, 140));
    EXPECT_GT(qRed(image.pixel(70, 70)), 200);
    // No rendition, no original: nothing, and no host file is consulted.
    const GRVPhotoEntityPtr missing = makeRecord(2);
    EXPECT_TRUE(ThumbnailMaker::makeThumbnail(*missing, ThumbnailContext{files, true, false}).isNull());
}
