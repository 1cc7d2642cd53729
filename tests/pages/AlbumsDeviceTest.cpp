// The albums page and the preview over a generated library on the simulated device: the
// model is read from the library, covers and pictures come over the file service.
#include "../device/MediaDirectoryFixture.h"
#include "PagesTestSupport.h"

#include <GRVAMFileSystem.h>
#include <GRVAlbumsMainViewController.h>
#include <GRVFileSystemAccess.h>
#include <GRVFolderFileAccess.h>
#include <GRVIKimageView.h>
#include <GRVPhotosPreviewWindowController.h>
#include <PhotoLibraryGenerator.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace pagestest;

namespace {

// Generates a library in the device's media folder and reads it once straight from disk. The
// resulting lists are handed to a second GRVInformation, whose files go through the simulated
// device's file service. The tests use that second one, so their pictures travel the device route
// while the model is already loaded.
class AlbumsDeviceTest : public MediaDirectoryFixture
{
protected:
    void SetUp() override
    {
        MediaDirectoryFixture::SetUp();
        // A failed assertion in the base SetUp only returns from that function, so it has to be
        // checked before dev and media are used.
        if (HasFatalFailure())
            return;
        photolibgen::PhotoLibraryOptions options;
        options.mediaDir = dev->mediaPath();
        options.assets = 80;
        // A fixed seed gives the tests the same albums, bursts and photos on each run.
        options.seed = 20;
        options.useFfmpeg = false;
        QString error;
        ASSERT_TRUE(photolibgen::PhotoLibraryGenerator::generate(options, &error)) << error.toStdString();

        GRVPhotoSource modelSource;
        modelSource.uniqueKey = QStringLiteral("albums-device-%1").arg(dev->udid());
        modelSource.productVersion = QStringLiteral("9.3");
        modelSource.sessionFolderPath = work.filePath("session");
        modelSource.files = std::make_shared<GRVFolderFileAccess>(dev->mediaPath());
        GRVInformation reader(modelSource, work.filePath("config"));
        ASSERT_TRUE(reader.loadphotoData().ok());

        // The pages read pictures over the device's file service.
        media->setNotificationCenter(&center);
        // The copy keeps the key, version and session folder of the first source; only the file
        // access is replaced below.
        GRVPhotoSource source = modelSource;
        // Ownership of media passes to the file system here. The notification centre therefore has
        // to be set before this line, and tests must go through fileSystem afterwards.
        fileSystem = std::make_shared<GRVAMFileSystem>(std::move(media), nullptr, nullptr);
        source.files = std::make_shared<GRVFileSystemAccess>(fileSystem);
        info = std::make_shared<GRVInformation>(source, work.filePath("config"));
        // loadphotoData is not called on info, so each list the pages need has to be copied across
        // here.
        info->setMyAlbumsArray(reader.myAlbumsArray());
        info->setAlbumsDic(reader.albumsDic());
        info->setPhotoshareArray(reader.photoshareArray());
        info->setShareAlbumDic(reader.shareAlbumDic());
        info->setContinuousShootingArray(reader.continuousShootingArray());
        info->setContinuousShootingDic(reader.continuousShootingDic());
        info->setCamerarollArray(reader.camerarollArray());
    }

    void TearDown() override
    {
        // The source inside info also holds a reference to the file system, so resetting
        // fileSystem alone would not release it. Both go before the base class takes the device
        // down.
        info.reset();
        fileSystem.reset();
        MediaDirectoryFixture::TearDown();
    }

    QTemporaryDir work;
    std::shared_ptr<GRVAMFileSystem> fileSystem;
    std::shared_ptr<GRVInformation> info;
    FakeAlbumsHost host;
};

TEST_F(AlbumsDeviceTest, AlbumsShowCoversAndAnAlbumOpens)
{
    GRVAlbumsMainViewController page(info, &host, GRVViewCode::Albums);
    page.resize(830, 520);
    page.show();
    // The spy must exist before the load starts. Its wait only notices signals sent after waiting
    // begins, so the load has to finish through the event loop.
    QSignalSpy loaded(&page, &GRVAlbumsMainViewController::sectionsLoaded);
    page.loadselfView();
    ASSERT_TRUE(loaded.wait(60000));
    GRVAlbumsViewController *albums = page.albumViewController();
    ASSERT_GT(albums->model()->rowCount(), 0);
    const QModelIndex first = albums->model()->index(0);
    // Covers can arrive after the sections are loaded, so the first tile is polled until its cover
    // is no longer null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.data(AlbumTileModel::CoverRole).value<QPixmap>().isNull(); }, 60000));

    // Finds the first tile that is not the bursts entry, since the steps below are about opening
    // an ordinary album.
    int photoAlbum = -1;
    for (int row = 0; row < albums->model()->rowCount() && photoAlbum < 0; ++row) {
        if (albums->model()->tileAt(row)->record->albumZpk() != AlbumTileModel::kBurstsKey)
            photoAlbum = row;
    }
    ASSERT_GE(photoAlbum, 0);
    albums->checkBtn(photoAlbum, 1);
    albums->checkBtn(photoAlbum, 2);
    EXPECT_EQ(host.views.back(), GRVViewCode::OpenedAlbum);
    ASSERT_TRUE(page.photoCollection());
    // The opened page must show the very photos recorded on the tile that was chosen.
    EXPECT_EQ(page.photoCollection()->itemArray(), albums->model()->tileAt(photoAlbum)->photos);
    page.backmainBtn();
    EXPECT_EQ(host.views.back(), GRVViewCode::Albums);
}

// The row of the bursts entry among the my-albums tiles, -1 when none; the titles in order.
int burstsRow(const AlbumTileModel &model)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.tileAt(row)->record->albumZpk() == AlbumTileModel::kBurstsKey)
            return row;
    }
    return -1;
}

QStringList titles(const AlbumTileModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.tileAt(row)->record->photoName();
    return out;
}

TEST_F(AlbumsDeviceTest, TheBurstsTileShowsAPhotoAndKeepsItsPlaceAfterARefresh)
{
    // Shows a page and loads it, returning false if its sections do not arrive within 60 seconds.
    // Both pages go through the same steps, so they can be compared.
    const auto open = [&](GRVAlbumsMainViewController &page) {
        page.resize(830, 520);
        page.show();
        QSignalSpy loaded(&page, &GRVAlbumsMainViewController::sectionsLoaded);
        page.loadselfView();
        return loaded.wait(60000);
    };
    GRVAlbumsMainViewController page(info, &host, GRVViewCode::Albums);
    ASSERT_TRUE(open(page));
    AlbumTileModel *model = page.albumViewController()->model();
    const int row = burstsRow(*model);
    ASSERT_GE(row, 0) << "the library has bursts";
    EXPECT_EQ(row, model->rowCount() - 1) << "after the albums, where a load puts it";
    const QModelIndex bursts = model->index(row);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bursts.data(AlbumTileModel::CoverRole).value<QPixmap>().isNull(); }, 60000))
        << "a burst's photo, not the placeholder";
    // Taken before the refresh, so the second page is compared with the order the first load
    // produced.
    const QStringList before = titles(*model);

    // The refresh changes the shared info, and a new page is then built on it. Bursts must not
    // move to another row or drop out when the album list is read again.
    ASSERT_TRUE(info->refreshMyAlbum().ok());
    GRVAlbumsMainViewController again(info, &host, GRVViewCode::Albums);
    ASSERT_TRUE(open(again));
    EXPECT_EQ(burstsRow(*again.albumViewController()->model()), row);
    EXPECT_EQ(titles(*again.albumViewController()->model()), before);
}

TEST_F(AlbumsDeviceTest, APreviewPagesBackAndForth)
{
    GRVPhotoList photos;
    // Takes the first three camera roll entries of kind 0 and skips the others. The assertion
    // below stops the test if the library holds fewer.
    for (const GRVPhotoEntityPtr &e : *info->camerarollArray())
        if (e->photoKind() == 0 && photos.size() < 3)
            photos.push_back(e);
    ASSERT_EQ(photos.size(), 3u);
    GRVPhotosPreviewWindowController preview(info->source(), photos, photos[0]);
    QSignalSpy loaded(&preview, &GRVPhotosPreviewWindowController::pictureLoaded);
    preview.show();
    ASSERT_TRUE(loaded.wait(60000));
    // Taking the signal out of the spy leaves it empty, so each later check reads the result of
    // its own page turn and not an earlier one.
    EXPECT_TRUE(loaded.takeFirst().first().toBool());
    const QImage first = preview.imageView()->image();
    EXPECT_FALSE(first.isNull());

    preview.advanceButton()->click();
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_TRUE(loaded.takeFirst().first().toBool());
    EXPECT_EQ(preview.currentIndex(), 1);
    preview.backButton()->click();
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_TRUE(loaded.takeFirst().first().toBool());
    EXPECT_EQ(preview.currentIndex(), 0);
    // Comparing the picture as well as the index shows that going back really reloaded the first
    // photo. At index 0 there is nothing before it, so the back button must be disabled.
    EXPECT_EQ(preview.imageView()->image(), first);
    EXPECT_FALSE(preview.backButton()->isEnabled());
}

} // namespace
