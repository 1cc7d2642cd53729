// Whole-file reads and thumbnails over the simulated device's file service.
#include "../device/MediaDirectoryFixture.h"
#include "PagesTestSupport.h"

#include <GRVAMFileSystem.h>
#include <GRVFileSystemAccess.h>
#include <ThumbnailMaker.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

// Loaders asking at once on one connection: each small file is read whole in one turn (its
// open, reads and close back to back), so the first thumbnail comes in without waiting for the
// others; a file larger than one piece does not hold the small ones up until it is done.
TEST_F(DeviceThumbnailReadTest, SmallFilesAreReadOneWholeFileAtATime)
{
    const QString folder = QStringLiteral("PhotoData/Thumbnails/V2/DCIM/100APPLE/");
    QStringList small;
    for (int i = 0; i < 6; ++i) {
        small << folder + QStringLiteral("IMG_%1.JPG/5005.JPG").arg(i);
        put(small.back(), QByteArray(4000 + i, char('a' + i)));
    }
    const QString big = QStringLiteral("DCIM/100APPLE/BIG.JPG");
    const int bigSize = 12 * 256 * 1024 + 10;   // about 150 ms at the throttle below
    put(big, QByteArray(bigSize, 'b'));
    dev->controls().setThrottle(20'000'000, std::chrono::milliseconds(2));
    sim().requestLog().setEnabled(true);

    std::vector<std::thread> readers;
    std::atomic<int> wrong{0};
    readers.emplace_back([&] {
        if (files->readWholeFile(big, 1 << 24).value_or(QByteArray()).size() != bigSize)
            ++wrong;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));   // the large read under way
    for (int i = 0; i < small.size(); ++i)
        readers.emplace_back([&, i] {
            if (files->readWholeFile(small[i], 1 << 20) != QByteArray(4000 + i, char('a' + i)))
                ++wrong;
        });
    for (std::thread &t : readers)
        t.join();
    dev->controls().setThrottle(0);
    EXPECT_EQ(wrong.load(), 0);

    // Between a small file's open and its close, no other small file is opened. A line reads
    // "<device> com.apple.afc OPEN <path> mode ..." or "... CLOSE /<path>".
    QString open;
    int smallDone = 0;
    bool bigClosed = false;
    int smallDoneBeforeBigClosed = 0;
    for (const QString &line : sim().requestLog().lines()) {
        const QString op = line.section(QLatin1Char(' '), 2, 2);
        QString path = line.section(QLatin1Char(' '), 3, 3);
        if (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        const bool isSmall = small.contains(path);
        if (op == QLatin1String("OPEN") && isSmall) {
            EXPECT_TRUE(open.isEmpty()) << qPrintable(path) << " opened while " << qPrintable(open) << " is open";
            open = path;
        } else if (op == QLatin1String("CLOSE") && isSmall) {
            EXPECT_EQ(path.toStdString(), open.toStdString());
            open.clear();
            ++smallDone;
            if (!bigClosed)
                ++smallDoneBeforeBigClosed;
        } else if (op == QLatin1String("CLOSE") && path == big) {
            bigClosed = true;
        }
    }
    EXPECT_EQ(smallDone, small.size());
    EXPECT_GT(smallDoneBeforeBigClosed, 0);
}
