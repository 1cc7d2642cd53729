#pragma once
// The convert page in the real main window: pressed, its tiles in place, its videos opened.
#include <AlbumTileModel.h>
#include <GRVAlbumsMainViewController.h>
#include <GRVAlbumsViewController.h>
#include <GRVExpressBackupViewController.h>
#include <GRVMainWindowController.h>
#include <GRVPhotoCollectionViewController.h>

#include <QTest>

namespace pagestest {

// Presses the Convert navigation button and opens the videos tile as the user would; the
// opened grid, or null when any step did not come about in time.
inline GRVPhotoCollectionViewController *openConvertVideos(GRVMainWindowController &controller)
{
    controller.signThreeBtn();
    auto *page = dynamic_cast<GRVExpressBackupViewController *>(controller.backUpController());
    if (!page || !page->convertController()
        || !QTest::qWaitFor([&] { return !page->convertController()->isLoading(); }, 60000))
        return nullptr;
    GRVAlbumsViewController *tiles = page->convertController()->convertAlbumController();
    for (int row = 0; tiles && row < tiles->model()->rowCount(); ++row) {
        if (tiles->model()->tileAt(row)->record->albumSubType() != 1)
            continue;
        tiles->openAlbumAt(row);
        GRVPhotoCollectionViewController *grid = nullptr;
        (void)QTest::qWaitFor([&] { return (grid = page->convertController()->photoCollection()) != nullptr; }, 20000);
        return grid;
    }
    return nullptr;
}

} // namespace pagestest
